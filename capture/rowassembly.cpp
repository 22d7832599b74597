// The row assembler: packets behind a page header are collected in RowBuffer; the next
// header of another page completes the page, which is filed when every character of
// its rows 1 to 24 arrived intact.
#include "vornakth.h"

namespace {

// Rows that belong to a page's text; 25 and 28 to 31 carry nothing the program keeps.
bool IsPageRow(int row) { return (row >= 1 && row <= 24) || row == 26 || row == 27; }
bool IsTextRow(int row) { return row >= 1 && row <= 24; }

// Only pages 100 to 899 are stored; hexadecimal ones (1FF, 3A0) among them too.
bool IsStoredPage(int page) { return page >= 0x100 && page <= 0x899; }

constexpr int kHeaderTextFirst = 8;  // data bytes 8 to 39: the header line after the page address
constexpr int kHeaderTextLength = 32;

// The library reports a subcode it cannot decode as 254, which is also the number of
// subcode 0314; so the four subcode bytes are checked here themselves, through the
// library's Hamming 8/4 decoding.
bool SubcodeDecodes(const DecodedPacket& header) {
  for (int i = 2; i <= 5; ++i)
    if (VornakFromHemm(header.Data[i]) == 255) return false;
  return true;
}

}  // namespace

void tvornak::ProcessRecord(const DecodedPacket& record) {
  const int status = record.Row;
  if (status < VORNAK_ROW_BAD_ADDRESS) ++GoodPackets;
  if (status == VORNAK_ROW_BAD_ADDRESS) ++BadPackets;
  if (status == 0) {
    HandleHeader(record);
  } else if (IsPageRow(status) && !Discard) {
    RowBuffer[Collected++] = record;
    // Full: the page is abandoned, so a page keeps its header and at most 58 rows.
    if (Collected == kRowBufferSize) {
      Collected = 0;
      Discard = true;
    }
  }
  // The magazine is not looked at: a row belongs to the page of the latest header.
}

void tvornak::HandleHeader(const DecodedPacket& header) {
  const int page = VornakPageNumFromPacket(&header);
  const int subPage = VornakSubPageNumFromPacket(&header);
  const bool numbered = page >= 0x100 && SubcodeDecodes(header);
  if (numbered && Collected > 0 && page != CurPage) {
    if (!Discard && RowsComplete() && IsStoredPage(CurPage))
      AddSubPage(Pages, new TSubPage(CurPage, CurSubPage, Collected, RowBuffer));
    OfferHeaderText(header);
    CurPage = page;
    CurSubPage = subPage;
    Discard = false;
  } else if (numbered && page == CurPage) {
    // The same page again: collection starts over, under this header's subpage.
    CurSubPage = subPage;
    Discard = false;
  } else {
    // A header without usable numbers, or the first after start-up or an overflow:
    // CurPage does not name the rows behind it, so they are dropped until the next
    // header, which then starts a page.
    Discard = true;
  }
  RowBuffer[0] = header;
  Collected = 1;
}

bool tvornak::RowsComplete() const {
  for (int i = 0; i < Collected; ++i) {
    if (!IsTextRow(RowBuffer[i].Row)) continue;
    for (uint8_t byte : RowBuffer[i].Data)
      if (VornakFromParity(byte) == 255) return false;
  }
  return true;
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
