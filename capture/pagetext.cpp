#include "pagetext.h"

#include <vornak.h>

#include <algorithm>
#include <iterator>

#include "latincharset.h"
#include "paritytable.h"

namespace {

constexpr int kLines = 24;
constexpr int kColumns = 40;

constexpr std::array<unsigned char, 256> MakeNationalChars() {
  std::array<unsigned char, 256> table{};
  // The national option set of the Czech and Slovak broadcasts, in Windows-1250.
  table[0x24] = 0xF9;  // u ring
  table[0x40] = 0xE8;  // c caron
  table[0x5B] = 0x9D;  // t caron
  table[0x5C] = 0x9E;  // z caron
  table[0x5D] = 0xFD;  // y acute
  table[0x5E] = 0x69;  // i: the broadcast's i acute is written plain
  table[0x5F] = 0xF8;  // r caron
  table[0x60] = 0xE9;  // e acute
  table[0x7B] = 0xE1;  // a acute
  table[0x7C] = 0xEC;  // e caron
  table[0x7D] = 0xFA;  // u acute
  table[0x7E] = 0x9A;  // s caron
  return table;
}

// What a received byte does in a plain row: the character it shows outside a mosaic run,
// and whether it starts or ends a run.
struct PlainCell {
  char shown;
  uint8_t run;  // kStartsRun, kEndsRun or neither
};
constexpr uint8_t kStartsRun = 1;
constexpr uint8_t kEndsRun = 2;
using PlainCells = std::array<PlainCell, 256>;

// Spacing attributes (EN 300 706, 12.2): 0x00-0x07 alphanumeric colours end a mosaic
// run, 0x10-0x17 mosaic colours start one. Mosaics have no text form, so the cells of a
// run are blanked; every control code shows as a space. Every page of every snapshot
// goes through here, so each byte value is worked out once.
const PlainCells& PlainCellsOfBytes() {
  static const PlainCells cells = [] {
    const std::array<int16_t, 256>& parity = ParityTable();
    PlainCells made{};
    for (int byte = 0; byte < 256; ++byte) {
      int code = parity[byte];
      const uint8_t run = code >= 0x10 && code <= 0x17   ? kStartsRun
                          : code >= 0x00 && code <= 0x07 ? kEndsRun
                                                         : 0;
      // A parity error, which only a mended page holds: no good copy of it came.
      if (code < 0x20 || code == 255) code = 0x20;
      if (NationalChars[code] != 0) code = NationalChars[code];
      made[byte] = {static_cast<char>(code), run};
    }
    return made;
  }();
  return cells;
}

// Writes the row's 40 characters to `out`.
void PutRow(char* out, const uint8_t* data, const PlainCells& cells) {
  // Most rows start no mosaic run: then every cell shows its own character.
  uint8_t runs = 0;
#pragma GCC unroll 8
  for (int i = 0; i < kColumns; ++i) {
    const PlainCell cell = cells[data[i]];
    out[i] = cell.shown;
    runs |= cell.run;
  }
  if (!(runs & kStartsRun)) return;
  bool graphics = false;
  for (int i = 0; i < kColumns; ++i) {
    const uint8_t run = cells[data[i]].run;
    if (run != 0) graphics = run == kStartsRun;
    if (graphics) out[i] = ' ';
  }
}

// The same row in UTF-8, with the characters of the page's national option, and the
// cells of a mosaic run as the block sextants they light (EN 300 706, 12.2). Under hold
// mosaics a control code shows the run's latest mosaic instead of a space; separated
// mosaics have no characters of their own and show as contiguous ones.
void AppendRowUtf8(AnsiString& line, const uint8_t* data, int nationalOption) {
  const std::array<int16_t, 256>& parity = ParityTable();
  bool graphics = false;
  bool hold = false;
  int held = 0x20;  // the latest mosaic of the run: no cell lit
  for (int i = 0; i < kColumns; ++i) {
    const int code = parity[data[i]];
    char32_t shown;
    if (code == 255) {
      shown = U'\uFFFD';  // a parity error: no good copy of it came
    } else if (code < 0x20) {
      if (code == 0x1E) hold = true;  // takes effect at its own cell
      shown = hold && graphics ? MosaicChar(held) : U' ';
      // The others take effect from the next cell on.
      if (code <= 0x07) {
        graphics = false;
        held = 0x20;
      }
      if (code >= 0x10 && code <= 0x17) graphics = true;
      if (code == 0x1F) hold = false;
    } else if (graphics && (code & 0x20) != 0) {
      shown = MosaicChar(code);
      held = code;
    } else {
      // Letters, and in a mosaic run the capitals 0x40 to 0x5F that blast through it.
      shown = LatinG0Char(code, nationalOption);
    }
    AppendUtf8(line, shown);
  }
}

}  // namespace

std::array<unsigned char, 256> NationalChars = MakeNationalChars();

namespace {

// Which stored row each line 1 to 24 shows, -1 for none: a row received twice in the
// subpage shows as it came last.
void RowsOfLines(TSubPage* subPage, int (&rowOfLine)[kLines + 1]) {
  std::fill(std::begin(rowOfLine), std::end(rowOfLine), -1);
  for (int i = 0; i < subPage->RowCount; ++i) {
    const int number = subPage->Row(i)[kRowNumberByte];
    if (number >= 1 && number <= kLines) rowOfLine[number] = i;
  }
}

void AppendSubPageUtf8(AnsiString& text, TSubPage* subPage) {
  int nationalOption = kNationalEnglish;
  for (int i = 0; i < subPage->RowCount; ++i) {
    if (subPage->Row(i)[kRowNumberByte] != 0) continue;
    nationalOption = NationalOptionOf(subPage->Row(i) + kRowDataByte);
    break;
  }
  int rowOfLine[kLines + 1];
  RowsOfLines(subPage, rowOfLine);
  for (int r = 1; r <= kLines; ++r) {
    if (rowOfLine[r] >= 0)
      AppendRowUtf8(text, subPage->Row(rowOfLine[r]) + kRowDataByte, nationalOption);
    text += "\r\n";
  }
}

// Room for a subpage of plain rows; UTF-8 rows grow the text as they need.
constexpr size_t kSubPageChars = kLines * (kColumns + 2);

// Writes the subpage's plain lines to `out`, at most kSubPageChars; returns their end.
char* PutSubPage(char* out, TSubPage* subPage, const PlainCells& cells) {
  int rowOfLine[kLines + 1];
  RowsOfLines(subPage, rowOfLine);
  for (int r = 1; r <= kLines; ++r) {
    if (rowOfLine[r] >= 0) {
      PutRow(out, subPage->Row(rowOfLine[r]) + kRowDataByte, cells);
      out += kColumns;
    }
    *out++ = '\r';
    *out++ = '\n';
  }
  return out;
}

// The lines of `count` subpages, one after another; `subPage(i)` is the i-th.
template <typename SubPageAt>
AnsiString Render(int count, TPageTextMode mode, SubPageAt subPage) {
  AnsiString text;
  if (mode == TPageTextMode::Utf8) {
    text.reserve(kSubPageChars * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) AppendSubPageUtf8(text, subPage(i));
    return text;
  }
  // Plain lines are written in place: room for every line, then cut to what was written.
  text.resize(kSubPageChars * static_cast<size_t>(count));
  const PlainCells& cells = PlainCellsOfBytes();
  char* end = text.data();
  for (int i = 0; i < count; ++i) end = PutSubPage(end, subPage(i), cells);
  text.resize(static_cast<size_t>(end - text.data()));
  return text;
}

}  // namespace

AnsiString RenderSubPage(TSubPage* subPage, TPageTextMode mode) {
  return Render(1, mode, [subPage](int) { return subPage; });
}

AnsiString RenderPage(TPage* page, TPageTextMode mode) {
  return Render(page->Count, mode, [page](int i) { return page->SubPage(i); });
}

AnsiString PageFileName(const AnsiString& outputDir, const AnsiString& prefix, int pageNumber) {
  return outputDir + prefix + "." + IntToHex(pageNumber, 3);
}
