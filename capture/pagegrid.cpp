#include "pagegrid.h"

#include <vornak.h>

#include <cstring>
#include <type_traits>

#include "latincharset.h"
#include "paritytable.h"

namespace {

// The header's first eight bytes address the page; a decoder shows its own text there.
constexpr int kHeaderTextColumn = 8;
// Double height takes the row below, so the last rows that can hold it are 1 to 22.
constexpr int kLastDoubleHeightRow = 22;

// Spacing attributes (EN 300 706, table 26) that the rules below act on by name.
enum : int {
  kFlash = 0x08,
  kSteady = 0x09,
  kNormalSize = 0x0C,
  kDoubleHeight = 0x0D,
  kConceal = 0x18,
  kContiguous = 0x19,
  kSeparated = 0x1A,
  kBlackBackground = 0x1C,
  kNewBackground = 0x1D,
  kHoldMosaics = 0x1E,
  kReleaseMosaics = 0x1F,
};

bool AlphaColour(int code) {
  return code <= 0x07;
}
bool MosaicColour(int code) {
  return code >= 0x10 && code <= 0x17;
}

int SextantsOf(int code) {
  return (code & 0x1F) | (code & 0x40) >> 1;
}

// The mosaic that hold mosaics repeats in control cells: the latest of the run, as it
// was drawn. None (a blank) after a change of mode or size.
struct HeldMosaic {
  uint8_t sextants = 0;
  bool separated = false;
};

// Walks one row from `first` on, as a Level 1 decoder does: every row starts white on
// black, alphanumeric, contiguous, steady, revealed, normal size, no hold. Attributes
// marked "set-at" apply from their own cell on, the others from the next cell.
void DecodeRow(TGridRow& row, const uint8_t* data, int first, int nationalOption,
               bool mayDoubleHeight) {
  const std::array<int16_t, 256>& parity = ParityTable();
  const char32_t* const latin = LatinG0Set(nationalOption);
  TGridCell state;  // colours and attributes of the next cell
  bool doubleHeight = false;
  bool mosaics = false;
  bool separated = false;
  bool hold = false;
  HeldMosaic held;
  for (int column = first; column < kGridColumns; ++column) {
    const int code = parity[data[column]];
    TGridCell& cell = row.cells[column];
    if (code < 0x20) {
      switch (code) {  // set-at
        case kSteady:
          state.flash = false;
          break;
        case kNormalSize:
          if (state.doubleHeight) held = {};
          state.doubleHeight = false;
          break;
        case kConceal:
          state.conceal = true;
          break;
        case kContiguous:
          separated = false;
          break;
        case kSeparated:
          separated = true;
          break;
        case kBlackBackground:
          state.background = kBlack;
          break;
        case kNewBackground:
          state.background = state.foreground;
          break;
        case kHoldMosaics:
          hold = true;
          break;
        default:
          break;
      }
      cell = state;
      if (mosaics && hold) {
        cell.mosaic = held.sextants;
        cell.separated = held.separated;
      }
      // Set-after.
      if (AlphaColour(code) || MosaicColour(code)) {
        state.foreground = static_cast<uint8_t>(code & 7);
        state.conceal = false;
        if (mosaics != MosaicColour(code)) held = {};
        mosaics = MosaicColour(code);
      } else if (code == kFlash) {
        state.flash = true;
      } else if (code == kDoubleHeight && mayDoubleHeight) {
        if (!state.doubleHeight) held = {};
        state.doubleHeight = true;
      } else if (code == kReleaseMosaics) {
        hold = false;
      }
    } else if (code == 255) {
      // A parity error: a damaged header, or with RECEPTION=mend a character of which no
      // good copy ever came. It stays visible as a mark.
      cell = state;
      cell.letter = U'\uFFFD';
    } else if (mosaics && (code & 0x20) != 0) {
      cell = state;
      cell.mosaic = static_cast<uint8_t>(SextantsOf(code));
      cell.separated = separated;
      held = {cell.mosaic, separated};
    } else {
      // Letters, and in a mosaic run the capitals 0x40 to 0x5F that blast through it.
      cell = state;
      cell.letter = latin[code & 0x7F];
    }
    doubleHeight |= cell.doubleHeight;
  }
  row.doubleHeight |= doubleHeight;
}

// The four subcode digits of a header, control bits left out.
int SubcodeOf(const uint8_t* headerData) {
  int digits[4];
  for (int i = 0; i < 4; ++i) {
    const int d = VornakFromHemm(headerData[2 + i]);
    digits[i] = d == 255 ? 0 : d;
  }
  return (digits[3] & 3) << 12 | digits[2] << 8 | (digits[1] & 7) << 4 | digits[0];
}

void PutText(TGridRow& row, int column, const char* text) {
  for (; *text && column < kGridColumns; ++text, ++column) row.cells[column].letter = *text;
}

}  // namespace

TPageGrid DecodeSubPage(const TSubPage& subPage) {
  TPageGrid grid;
  int nationalOption = kNationalEnglish;
  // A row received twice shows as it came last.
  const uint8_t* rowData[kGridRows] = {};
  for (int i = 0; i < subPage.RowCount; ++i) {
    const uint8_t* row = subPage.Row(i);
    const int number = row[kRowNumberByte];
    if (number >= kGridRows) continue;
    if (number == 0 && rowData[0]) continue;  // the first header is the subpage's own
    rowData[number] = row + kRowDataByte;
  }
  if (rowData[0]) {
    nationalOption = NationalOptionOf(rowData[0]);
    grid.subcode = SubcodeOf(rowData[0]);
  }

  TGridRow& header = grid.rows[0];
  header.received = true;
  PutText(header, 0, ("P" + IntToHex(subPage.PageNumber, 3)).c_str());
  if (rowData[0]) DecodeRow(header, rowData[0], kHeaderTextColumn, nationalOption, false);

  for (int r = 1; r < kGridRows; ++r) {
    TGridRow& row = grid.rows[r];
    // The row under a double height row is not shown, so what it holds doubles nothing.
    row.covered = grid.rows[r - 1].doubleHeight;
    if (!rowData[r]) continue;
    row.received = true;
    DecodeRow(row, rowData[r], 0, nationalOption, r <= kLastDoubleHeightRow && !row.covered);
  }
  return grid;
}

size_t GridDigest(const TPageGrid& grid) {
  // The cells of a row are read eight bytes at a time, each step one multiply and shift
  // that can be undone: a change shows unless it hits a chance of one in 2^64.
  static_assert(std::has_unique_object_representations_v<TGridCell>);
  static_assert(sizeof(TGridRow::cells) % sizeof(uint64_t) == 0);
  uint64_t digest = 0xcbf29ce484222325ull;
  auto mix = [&](uint64_t value) {
    digest = (digest ^ value) * 0x100000001b3ull;
    digest ^= digest >> 32;
  };
  mix(static_cast<uint64_t>(grid.subcode));
  for (int r = 1; r < kGridRows; ++r) {
    const TGridRow& row = grid.rows[r];
    mix(row.received | row.doubleHeight << 1 | row.covered << 2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(row.cells.data());
    for (size_t at = 0; at < sizeof(row.cells); at += sizeof(uint64_t)) {
      uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      mix(word);
    }
  }
  return static_cast<size_t>(digest);
}

AnsiString GridRowWords(const TGridRow& row) {
  AnsiString words;
  bool blank = false;
  for (const TGridCell& cell : row.cells) {
    const char32_t c = cell.mosaic || cell.conceal ? U' ' : cell.letter;
    if (c == U' ') {
      blank = !words.empty();
      continue;
    }
    if (blank) words += ' ';
    blank = false;
    AppendUtf8(words, c);
  }
  return words;
}
