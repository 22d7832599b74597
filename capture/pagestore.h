// The page store: the latest version of every subpage received, by page and subpage
// number, with the time each was last received. Every change and every expiry queues a
// copy of the whole page (a snapshot) on ChangeQueue for the page file writer.
// Used by the capture thread alone.
#ifndef CAPTURE_PAGESTORE_H
#define CAPTURE_PAGESTORE_H

#include <cstdint>
#include <memory>

#include <SysUtils.hpp>
#include <System.hpp>
#include <vornak.h>

#include "collect.h"

// A stored row has the shape of a packet as broadcast: clock run-in 0x55 0x55, framing
// code 0x27, then the 42-byte DecodedPacket (magazine, row number, 40 data bytes).
constexpr int kStoredRowSize = 45;
constexpr int kRowRunIn = 3;
constexpr int kRowNumberByte = 4;
constexpr int kRowDataByte = 5;

class TSubPage : public TObject {
 public:
  // Row i is the run-in followed by records[i]; stamped now.
  TSubPage(int pageNumber, int subPageNumber, int rowCount, const DecodedPacket* records);
  // A copy with the same rows, stamped now.
  static TSubPage* CopyOf(const TSubPage& other);
  // Takes these rows in place of its own, keeping its row block when the count stays;
  // stamped now.
  void TakeRows(int rowCount, const DecodedPacket* records);

  uint8_t* Row(int index) const { return Rows.get() + index * kStoredRowSize; }

  int PageNumber;
  int SubPageNumber;
  int RowCount;
  std::unique_ptr<uint8_t[]> Rows;  // no block when RowCount <= 0
  TDateTime Stamp;

 private:
  TSubPage(int pageNumber, int subPageNumber, int rowCount);
  void WriteRows(const DecodedPacket* records);
};

// The subpages of one page number, by subpage number, no duplicates.
class TPage : public TSortedCollection {
 public:
  explicit TPage(int pageNumber);
  int Compare(void* key1, void* key2) override;
  TSubPage* SubPage(int index) { return static_cast<TSubPage*>(ItemAt(index)); }

  int PageNumber;
};

// All pages, by page number, no duplicates.
class TPages : public TSortedCollection {
 public:
  TPages();
  int Compare(void* key1, void* key2) override;
  TPage* Page(int index) { return static_cast<TPage*>(ItemAt(index)); }
};

// Snapshots (TPage objects of no store) in the order their pages first changed, at most
// one per page: a newer snapshot replaces the one of its page still waiting. Created and
// destroyed by the capture thread with its store; must exist while the store changes.
extern TCollection* ChangeQueue;
// How long a subpage lives without being received again (days); 10 minutes at start.
extern TDateTime PageLife;

// Files a new subpage (ownership passes) under its page, creating the page if needed.
void AddSubPage(TPages* store, TSubPage* subPage);
// The subpage filed under these numbers, or null.
TSubPage* FindSubPage(TPages* store, int pageNumber, int subPageNumber);
// When the subpage filed under these numbers holds these very rows (SameRows), refreshes
// its stamp and returns true: a repetition needs no new subpage made first.
bool RefreshIfSame(TPages* store, int pageNumber, int subPageNumber, int rowCount,
                   const DecodedPacket* records);
// Files rows received for a subpage: as AddSubPage(new TSubPage(...)), but a subpage
// filed under these numbers takes the rows in place rather than being freed for a new one.
void FileRows(TPages* store, int pageNumber, int subPageNumber, int rowCount,
              const DecodedPacket* records);
// Keeps an identical version (refreshing its stamp) or replaces it; queues a snapshot
// on a change. Ownership of subPage passes.
void MergeSubPage(TPage* page, TSubPage* subPage);
// The same transmission: same row count and rows 1 onward equal byte for byte (the
// header row carries the clock, so it is not compared).
bool SameRows(const TSubPage* stored, const TSubPage* received);
// A deep copy owned by the caller.
TPage* CopyPage(TPage* page);
// Drops the subpages older than PageLife; queues a snapshot when any went.
void PurgePage(TPage* page);
// PurgePage on every page; pages left empty leave the store.
void PurgePages(TPages* store);

#endif
