// The row assembler: packets behind a page header are collected in a page in progress;
// the next header of another page completes the page, which is filed when every
// character of its rows 1 to 24 arrived intact.
//
// Serial mode keeps one page in progress for the whole service: every header ends it
// and every row joins it. A service that sends its magazines in parallel interleaves
// them (EN 300 706, 7.2.1): there each magazine has a page in progress of its own, a
// row joins its magazine's page and a header ends only its magazine's page, unless
// (in auto mode) the header says with C11 that the magazines come one after the other.
#include <cstring>

#include "mendedpacket.h"
#include "vornakth.h"

namespace {

// Rows that belong to a page's text; 25 and 28 to 31 carry nothing the program keeps.
bool IsPageRow(int row) {
  return (row >= 1 && row <= 24) || row == 26 || row == 27;
}
bool IsTextRow(int row) {
  return row >= 1 && row <= 24;
}

// Only pages 100 to 899 are stored; hexadecimal ones (1FF, 3A0) among them too.
bool IsStoredPage(int page) {
  return page >= 0x100 && page <= 0x899;
}

constexpr int kHeaderTextFirst = 8;  // data bytes 8 to 39: the header line after the page address
constexpr int kHeaderTextLength = 32;
constexpr int kControlByte = 7;        // C11 to C14 (EN 300 706, 9.3.1.3)
constexpr int kMagazineSerialBit = 1;  // C11

// The library reports a subcode it cannot decode as 254, which is also the number of
// subcode 0314; so the four subcode bytes are checked here themselves, through the
// library's Hamming 8/4 decoding.
bool SubcodeDecodes(const DecodedPacket& header) {
  for (int i = 2; i <= 5; ++i)
    if (VornakFromHemm(header.Data[i]) == 255) return false;
  return true;
}

// C11 set and readable: this header ends the page of every magazine.
bool SaysMagazinesSerial(const DecodedPacket& header) {
  const int control = VornakFromHemm(header.Data[kControlByte]);
  return control != 255 && (control & kMagazineSerialBit) != 0;
}

// Whether any of the 40 bytes has an even number of 1 bits, which the library's parity
// decoding rejects. Every byte of every page row is looked at, so eight bytes are folded
// at once: after the three shifts bit 0 of each byte holds the parity of that byte (the
// shifts never carry another byte's bits into bit 0).
bool HasParityError(const uint8_t (&data)[40]) {
  uint64_t even = 0;
  for (int i = 0; i < 40; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    word ^= word >> 4;
    word ^= word >> 2;
    word ^= word >> 1;
    even |= ~word;
  }
  return (even & 0x0101010101010101u) != 0;
}

bool RowsComplete(const TPageInProgress& page) {
  for (int i = 0; i < page.Collected; ++i)
    if (IsTextRow(page.RowBuffer[i].Row) && HasParityError(page.RowBuffer[i].Data)) return false;
  return true;
}

}  // namespace

TPageInProgress& tvornak::PageOf(int magazine) {
  return InProgress[Magazines == TMagazineMode::Serial ? 0 : magazine & (kMagazines - 1)];
}

void tvornak::ProcessRecord(const DecodedPacket& record) {
  const int status = record.Row;
  if (status < VORNAK_ROW_BAD_ADDRESS) ++GoodPackets;
  if (status == VORNAK_ROW_BAD_ADDRESS) ++BadPackets;
  if (status == 0) {
    HandleHeader(record);
    return;
  }
  if (!IsPageRow(status)) return;
  // In serial mode the magazine is not looked at: a row belongs to the page of the
  // latest header.
  TPageInProgress& page = PageOf(record.Magazine);
  if (page.Discard) return;
  page.RowBuffer[page.Collected++] = record;
  // Full: the page is abandoned, so a page keeps its header and at most 58 rows.
  if (page.Collected == TPageInProgress::kRowBufferSize) {
    page.Collected = 0;
    page.Discard = true;
  }
}

void tvornak::HandleHeader(const DecodedPacket& header) {
  const int pageNumber = VornakPageNumFromPacket(&header);
  const int subPage = VornakSubPageNumFromPacket(&header);
  const bool numbered = pageNumber >= 0x100 && SubcodeDecodes(header);
  TPageInProgress& page = PageOf(header.Magazine);
  if (Magazines == TMagazineMode::Auto && SaysMagazinesSerial(header)) {
    for (TPageInProgress& other : InProgress)
      if (&other != &page) EndPage(other);
  }
  if (numbered && page.Collected > 0 && pageNumber != page.CurPage) {
    EndPage(page);
    OfferHeaderText(header);
    page.CurPage = pageNumber;
    page.CurSubPage = subPage;
    page.Discard = false;
  } else if (numbered && pageNumber == page.CurPage) {
    // The same page again: collection starts over, under this header's subpage.
    page.CurSubPage = subPage;
    page.Discard = false;
  } else {
    // A header without usable numbers (a transmission error) still ends the page before
    // it, as any header does. Neither it nor the first header after start-up or an
    // overflow names the rows behind it, so they are dropped until the next header,
    // which then starts a page.
    if (!numbered) EndPage(page);
    page.Discard = true;
  }
  page.RowBuffer[0] = header;
  page.NumberMended = numberMended_;
  page.Collected = 1;
}

void tvornak::EndPage(TPageInProgress& page) {
  if (!page.Discard && IsStoredPage(page.CurPage)) {
    if (Reception == TReceptionMode::Mend) {
      TSubPage* merged =
          Mender.Merge(FindSubPage(Pages, page.CurPage, page.CurSubPage), page.CurPage,
                       page.CurSubPage, page.RowBuffer, page.Collected, !page.NumberMended);
      if (merged != nullptr) AddSubPage(Pages, merged);
    } else if (!RefreshIfSame(Pages, page.CurPage, page.CurSubPage, page.Collected,
                              page.RowBuffer) &&
               RowsComplete(page)) {
      // A repetition of what is filed is complete as that was, so only a change has its
      // parity checked.
      FileRows(Pages, page.CurPage, page.CurSubPage, page.Collected, page.RowBuffer);
    }
  }
  page.Discard = true;
}

void tvornak::AbandonAfterLostHeader(int magazine) {
  if (magazine == kAnyMagazine || Magazines == TMagazineMode::Serial) {
    for (TPageInProgress& page : InProgress) page.Discard = true;
    return;
  }
  PageOf(magazine).Discard = true;
}

void tvornak::OfferHeaderText(const DecodedPacket& header) {
  // One text at a time: while the window has not taken the last one, none is prepared.
  if (headerWaiting_.load(std::memory_order_acquire)) return;
  AnsiString text(kHeaderTextLength, ' ');
  for (int i = 0; i < kHeaderTextLength; ++i) {
    const int c = VornakFromParity(header.Data[kHeaderTextFirst + i]);
    // Control codes show as blanks; a parity error stays visible as 255.
    if (c >= 0x20) text[i] = static_cast<char>(c);
  }
  HeaderText = text;
  headerWaiting_.store(true, std::memory_order_release);
  PostMessageA(Window, WM_HEADERREADY, 0, 0);
}
