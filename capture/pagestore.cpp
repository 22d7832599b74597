#include "pagestore.h"

#include <cmath>
#include <cstring>

TCollection* ChangeQueue = nullptr;
// "0:10:0" read as a time: 10 minutes.
TDateTime PageLife = 10.0 / (24 * 60);

namespace {

const uint8_t kRunIn[kRowRunIn] = {0x55, 0x55, 0x27};

// Whole milliseconds of a date-time. Stamps and page life are compared in these, so
// that "exactly the page life later" is not turned into "later" by the rounding of
// day fractions.
int64_t Millis(TDateTime t) {
  return std::llround(t.Val * 86400000.0);
}

bool Expired(const TSubPage* subPage, int64_t nowMs) {
  return nowMs - Millis(subPage->Stamp) > Millis(PageLife);
}

// At most one snapshot of a page waits: a newer one takes the older one's place in the
// queue. The writer ends with the same files, and while it cannot write, the queue stays
// within the number of pages instead of growing with every change.
void QueueSnapshot(TPage* page) {
  if (ChangeQueue == nullptr) throw CollException("Change queue does not exist");
  std::unique_ptr<TPage> snapshot(CopyPage(page));
  for (int i = 0; i < ChangeQueue->Count; ++i) {
    auto* waiting = static_cast<TPage*>(ChangeQueue->ItemAt(i));
    if (waiting->PageNumber != page->PageNumber) continue;
    ChangeQueue->Items[i] = snapshot.release();
    ChangeQueue->FreeItem(waiting);
    return;
  }
  ChangeQueue->Insert(snapshot.get());
  snapshot.release();
}

int Order(int a, int b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

TSubPage::TSubPage(int pageNumber, int subPageNumber, int rowCount)
    : PageNumber(pageNumber),
      SubPageNumber(subPageNumber),
      RowCount(rowCount),
      Rows(rowCount > 0 ? new uint8_t[static_cast<size_t>(rowCount) * kStoredRowSize] : nullptr),
      Stamp(Now()) {}

TSubPage::TSubPage(int pageNumber, int subPageNumber, int rowCount, const DecodedPacket* records)
    : TSubPage(pageNumber, subPageNumber, rowCount) {
  for (int i = 0; i < rowCount; ++i) {
    uint8_t* row = Row(i);
    std::memcpy(row, kRunIn, kRowRunIn);
    std::memcpy(row + kRowRunIn, &records[i], sizeof(DecodedPacket));
  }
}

TSubPage* TSubPage::CopyOf(const TSubPage& other) {
  TSubPage* copy = new TSubPage(other.PageNumber, other.SubPageNumber, other.RowCount);
  for (int i = 0; i < other.RowCount; ++i) {
    std::memcpy(copy->Row(i), kRunIn, kRowRunIn);
    std::memcpy(copy->Row(i) + kRowRunIn, other.Row(i) + kRowRunIn, sizeof(DecodedPacket));
  }
  return copy;
}

TPage::TPage(int pageNumber)
    : TSortedCollection(10, 10),
      PageNumber(pageNumber),
      SearchKey(new TSubPage(pageNumber, 0, 0, nullptr)) {}

int TPage::Compare(void* key1, void* key2) {
  return Order(static_cast<TSubPage*>(key1)->SubPageNumber,
               static_cast<TSubPage*>(key2)->SubPageNumber);
}

TPages::TPages() : TSortedCollection(100, 10), SearchKey(new TPage(0)) {}

int TPages::Compare(void* key1, void* key2) {
  return Order(static_cast<TPage*>(key1)->PageNumber, static_cast<TPage*>(key2)->PageNumber);
}

void AddSubPage(TPages* store, TSubPage* subPage) {
  std::unique_ptr<TSubPage> owned(subPage);
  store->SearchKey->PageNumber = subPage->PageNumber;
  int index;
  TPage* page;
  if (store->Search(store->SearchKey.get(), index)) {
    page = store->Page(index);
  } else {
    std::unique_ptr<TPage> created(new TPage(subPage->PageNumber));
    store->InsertSorted(created.get());
    page = created.release();
  }
  MergeSubPage(page, owned.release());
}

TSubPage* FindSubPage(TPages* store, int pageNumber, int subPageNumber) {
  store->SearchKey->PageNumber = pageNumber;
  int index;
  if (!store->Search(store->SearchKey.get(), index)) return nullptr;
  TPage* page = store->Page(index);
  page->SearchKey->SubPageNumber = subPageNumber;
  return page->Search(page->SearchKey.get(), index) ? page->SubPage(index) : nullptr;
}

void MergeSubPage(TPage* page, TSubPage* subPage) {
  std::unique_ptr<TSubPage> owned(subPage);
  page->SearchKey->SubPageNumber = subPage->SubPageNumber;
  int index;
  if (page->Search(page->SearchKey.get(), index)) {
    TSubPage* stored = page->SubPage(index);
    if (SameRows(stored, subPage)) {
      stored->Stamp = Now();
      return;
    }
    page->RemoveAndFree(stored);
  }
  if (page->InsertSorted(subPage)) owned.release();
  QueueSnapshot(page);
}

bool SameRows(const TSubPage* stored, const TSubPage* received) {
  if (stored->RowCount != received->RowCount) return false;
  if (stored->RowCount <= 1) return true;
  return std::memcmp(stored->Row(1), received->Row(1),
                     static_cast<size_t>(stored->RowCount - 1) * kStoredRowSize) == 0;
}

TPage* CopyPage(TPage* page) {
  std::unique_ptr<TPage> copy(new TPage(page->PageNumber));
  for (int i = 0; i < page->Count; ++i) {
    std::unique_ptr<TSubPage> sub(TSubPage::CopyOf(*page->SubPage(i)));
    if (copy->InsertSorted(sub.get())) sub.release();
  }
  return copy.release();
}

void PurgePage(TPage* page) {
  const int64_t nowMs = Millis(Now());
  bool removed = false;
  for (int i = 0; i < page->Count;) {
    TSubPage* subPage = page->SubPage(i);
    if (Expired(subPage, nowMs)) {
      page->RemoveAndFree(subPage);  // the next one moves into place i
      removed = true;
    } else {
      ++i;
    }
  }
  if (removed) QueueSnapshot(page);
}

void PurgePages(TPages* store) {
  for (int i = 0; i < store->Count;) {
    TPage* page = store->Page(i);
    PurgePage(page);
    if (page->Count == 0)
      store->RemoveAndFree(page);
    else
      ++i;
  }
}
