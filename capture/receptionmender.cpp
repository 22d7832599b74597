/*
 * Keeps, per page and subpage number, a mended copy of rows 1 to 24 and merges each reception into
 * it. Merge starts the copy afresh from the store's subpage unless a copy waits to be filed. It
 * overlays the rows received, blanks the rest on an erasing header, patches unreadable control
 * bytes from the stored header, and builds a new subpage from the header and the held rows.
 * ForgetMissing drops filed copies whose subpage the store lost, so their next Merge starts over.
 */
#include "receptionmender.h"

#include "hamming84.h"

namespace {

constexpr int kSubcodeS2 = 3;            // header data byte with C4 in its top bit
constexpr int kEraseBit = 8;             // C4 (erase page)
constexpr int kControlBytes[] = {6, 7};  // C7 to C14, the national option among them

bool ErasesPage(const DecodedPacket& header) {
  const uint8_t s2 = Hamming84Corrected()[header.Data[kSubcodeS2]];
  return s2 != kHammingRejected && (s2 & kEraseBit) != 0;
}

}  // namespace

void TReceptionMender::Seed(MendedSubPage& mended, const TSubPage& held) {
  for (int i = 1; i < held.RowCount; ++i) {
    const uint8_t* row = held.Row(i);
    const int number = row[kRowNumberByte];
    if (number >= 1 && number <= kTextRows) mended.rows[number].Take(row + kRowDataByte);
  }
}

TSubPage* TReceptionMender::Merge(const TSubPage* held, int pageNumber, int subPageNumber,
                                  const DecodedPacket* records, int count, bool numberSure) {
  std::unique_ptr<MendedSubPage>& mended = subPages_[{pageNumber, subPageNumber}];
  // A never-filed copy with no stored subpage is reused, so a second reception of an unsure number
  // merges onto the first.
  const bool waiting = held == nullptr && mended != nullptr && !mended->filed;
  if (!waiting && (held == nullptr || mended == nullptr)) {
    mended = std::make_unique<MendedSubPage>();
    if (held != nullptr) Seed(*mended, *held);
  }

  DecodedPacket merged[kTextRows + 1];
  merged[0] = records[0];
  bool received[kTextRows + 1] = {};
  for (int i = 1; i < count; ++i) {
    const int number = records[i].Row;
    if (number < 1 || number > kTextRows) continue;
    mended->rows[number].Take(records[i].Data);
    received[number] = true;
  }
  if (ErasesPage(records[0]))
    for (int number = 1; number <= kTextRows; ++number)
      if (!received[number]) mended->rows[number].Forget();

  // Control bits that did not come through are taken from the header held, so that the
  // page keeps its national characters.
  if (held != nullptr && held->RowCount > 0 && held->Row(0)[kRowNumberByte] == 0) {
    for (int at : kControlBytes)
      if (Hamming84Corrected()[merged[0].Data[at]] == kHammingRejected)
        merged[0].Data[at] = held->Row(0)[kRowDataByte + at];
  }
  // An unsure number seen the first time keeps its rows, unfiled, and the next reception with
  // these numbers finds it waiting.
  if (held == nullptr && !waiting && !numberSure) return nullptr;
  mended->filed = true;
  // The header takes record 0, so rows 3 and 7 held give a subpage of three records.
  int rows = 1;
  for (int number = 1; number <= kTextRows; ++number) {
    if (!mended->rows[number].Held()) continue;
    merged[rows].Magazine = merged[0].Magazine;
    merged[rows].Row = uint8_t(number);
    mended->rows[number].Write(merged[rows].Data);
    ++rows;
  }
  return new TSubPage(pageNumber, subPageNumber, rows, merged);
}

void TReceptionMender::ForgetMissing(TPages* store) {
  for (auto it = subPages_.begin(); it != subPages_.end();) {
    if (it->second->filed && FindSubPage(store, it->first.first, it->first.second) == nullptr)
      it = subPages_.erase(it);
    else
      ++it;
  }
}
