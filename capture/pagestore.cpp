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

// Makes `snapshot` what CopyPage(page) would make. A page that changes often changes
// again while its snapshot waits; the snapshot's subpages are then reused, and with them
// the row blocks of those whose row count stayed.
void CopyInto(TPage* snapshot, TPage* page) {
  for (int i = 0; i < page->Count; ++i) {
    const TSubPage& from = *page->SubPage(i);
    if (i == snapshot->Count) {
      std::unique_ptr<TSubPage> added(TSubPage::CopyOf(from));
      snapshot->InsertAt(i, added.get());
      added.release();
      continue;
    }
    TSubPage* to = snapshot->SubPage(i);
    if (to->RowCount != from.RowCount) {
      snapshot->Items[i] = TSubPage::CopyOf(from);
      snapshot->FreeItem(to);
      continue;
    }
    to->PageNumber = from.PageNumber;
    to->SubPageNumber = from.SubPageNumber;
    if (from.RowCount > 0)
      std::memcpy(to->Rows.get(), from.Rows.get(),
                  static_cast<size_t>(from.RowCount) * kStoredRowSize);
    to->Stamp = Now();
  }
  while (snapshot->Count > page->Count) {
    TSubPage* extra = snapshot->SubPage(snapshot->Count - 1);
    snapshot->DeleteAt(snapshot->Count - 1);
    snapshot->FreeItem(extra);
  }
}

// At most one snapshot of a page waits: a newer one takes the older one's place in the
// queue. The writer ends with the same files, and while it cannot write, the queue stays
// within the number of pages instead of growing with every change.
void QueueSnapshot(TPage* page) {
  if (ChangeQueue == nullptr) throw CollException("Change queue does not exist");
  for (int i = 0; i < ChangeQueue->Count; ++i) {
    auto* waiting = static_cast<TPage*>(ChangeQueue->Items[i]);
    if (waiting->PageNumber != page->PageNumber) continue;
    // Still in the queue, so still ours: brought up to date where it waits.
    CopyInto(waiting, page);
    return;
  }
  std::unique_ptr<TPage> snapshot(CopyPage(page));
  ChangeQueue->Insert(snapshot.get());
  snapshot.release();
}

// Whether the stored subpage holds these very rows (SameRows, on the records as received).
bool HoldsRecords(const TSubPage* stored, int rowCount, const DecodedPacket* records) {
  if (stored->RowCount != rowCount) return false;
  for (int i = 1; i < rowCount; ++i)
    if (std::memcmp(stored->Row(i) + kRowRunIn, &records[i], sizeof(DecodedPacket)) != 0)
      return false;
  return true;
}

int Order(int a, int b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The place of `wanted` among items sorted by `number` without duplicates, as
// TSortedCollection::Search finds it: true when an item has it (index is then its
// place), otherwise index is where it would go. Every page received looks up its page
// and subpage, so the numbers are compared here directly rather than through probe
// objects and the virtual key comparison.
template <class Item>
bool FindNumber(const TCollection& sorted, int Item::*number, int wanted, int& index) {
  int low = 0;
  int high = sorted.Count;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (static_cast<const Item*>(sorted.Items[mid])->*number < wanted)
      low = mid + 1;
    else
      high = mid;
  }
  index = low;
  return low < sorted.Count && static_cast<const Item*>(sorted.Items[low])->*number == wanted;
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
  WriteRows(records);
}

void TSubPage::WriteRows(const DecodedPacket* records) {
  for (int i = 0; i < RowCount; ++i) {
    uint8_t* row = Row(i);
    std::memcpy(row, kRunIn, kRowRunIn);
    std::memcpy(row + kRowRunIn, &records[i], sizeof(DecodedPacket));
  }
}

void TSubPage::TakeRows(int rowCount, const DecodedPacket* records) {
  if (rowCount != RowCount) {
    Rows.reset(rowCount > 0 ? new uint8_t[static_cast<size_t>(rowCount) * kStoredRowSize]
                            : nullptr);
    RowCount = rowCount;
  }
  WriteRows(records);
  Stamp = Now();
}

TSubPage* TSubPage::CopyOf(const TSubPage& other) {
  TSubPage* copy = new TSubPage(other.PageNumber, other.SubPageNumber, other.RowCount);
  // Every row starts with the run-in already, so the block is copied whole.
  if (other.RowCount > 0)
    std::memcpy(copy->Rows.get(), other.Rows.get(),
                static_cast<size_t>(other.RowCount) * kStoredRowSize);
  return copy;
}

TPage::TPage(int pageNumber) : TSortedCollection(10, 10), PageNumber(pageNumber) {}

int TPage::Compare(void* key1, void* key2) {
  return Order(static_cast<TSubPage*>(key1)->SubPageNumber,
               static_cast<TSubPage*>(key2)->SubPageNumber);
}

TPages::TPages() : TSortedCollection(100, 10) {}

int TPages::Compare(void* key1, void* key2) {
  return Order(static_cast<TPage*>(key1)->PageNumber, static_cast<TPage*>(key2)->PageNumber);
}

void AddSubPage(TPages* store, TSubPage* subPage) {
  std::unique_ptr<TSubPage> owned(subPage);
  int index;
  TPage* page;
  if (FindNumber(*store, &TPage::PageNumber, subPage->PageNumber, index)) {
    page = store->Page(index);
  } else {
    std::unique_ptr<TPage> created(new TPage(subPage->PageNumber));
    store->InsertAt(index, created.get());
    page = created.release();
  }
  MergeSubPage(page, owned.release());
}

TSubPage* FindSubPage(TPages* store, int pageNumber, int subPageNumber) {
  int index;
  if (!FindNumber(*store, &TPage::PageNumber, pageNumber, index)) return nullptr;
  TPage* page = store->Page(index);
  return FindNumber(*page, &TSubPage::SubPageNumber, subPageNumber, index) ? page->SubPage(index)
                                                                           : nullptr;
}

bool RefreshIfSame(TPages* store, int pageNumber, int subPageNumber, int rowCount,
                   const DecodedPacket* records) {
  TSubPage* stored = FindSubPage(store, pageNumber, subPageNumber);
  if (stored == nullptr || !HoldsRecords(stored, rowCount, records)) return false;
  stored->Stamp = Now();
  return true;
}

void FileRows(TPages* store, int pageNumber, int subPageNumber, int rowCount,
              const DecodedPacket* records) {
  int index;
  if (FindNumber(*store, &TPage::PageNumber, pageNumber, index)) {
    TPage* page = store->Page(index);
    if (FindNumber(*page, &TSubPage::SubPageNumber, subPageNumber, index)) {
      TSubPage* stored = page->SubPage(index);
      if (HoldsRecords(stored, rowCount, records)) {
        stored->Stamp = Now();
        return;
      }
      stored->TakeRows(rowCount, records);
      QueueSnapshot(page);
      return;
    }
  }
  AddSubPage(store, new TSubPage(pageNumber, subPageNumber, rowCount, records));
}

void MergeSubPage(TPage* page, TSubPage* subPage) {
  std::unique_ptr<TSubPage> owned(subPage);
  int index;
  if (FindNumber(*page, &TSubPage::SubPageNumber, subPage->SubPageNumber, index)) {
    TSubPage* stored = page->SubPage(index);
    if (SameRows(stored, subPage)) {
      stored->Stamp = Now();
      return;
    }
    // The new version takes the old one's place.
    page->Items[index] = owned.release();
    page->FreeItem(stored);
  } else {
    page->InsertAt(index, owned.get());
    owned.release();
  }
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
  CopyInto(copy.get(), page);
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
