#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "packets.h"
#include "pagestore.h"
#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"

namespace {

using testpackets::Header;
using testpackets::Row;

class PageStore : public ::testing::Test {
 protected:
  void SetUp() override { ChangeQueue = new TCollection(100, 10); }
  void TearDown() override {
    delete ChangeQueue;
    ChangeQueue = nullptr;
    PageLife = 10.0 / (24 * 60);
  }

  // A subpage: a header with the given clock, then the rows.
  static TSubPage* Sub(int page, int sub, std::vector<DecodedPacket> rows,
                       const std::string& clock = "12:00:00") {
    rows.insert(rows.begin(), Header(clock));
    return new TSubPage(page, sub, static_cast<int>(rows.size()), rows.data());
  }

  // Takes the oldest snapshot out of the queue.
  static std::unique_ptr<TPage> TakeSnapshot() {
    if (ChangeQueue->Count == 0) return nullptr;
    TPage* page = static_cast<TPage*>(ChangeQueue->ItemAt(0));
    ChangeQueue->DeleteAt(0);
    return std::unique_ptr<TPage>(page);
  }

  static std::vector<int> SubPageNumbers(TPage* page) {
    std::vector<int> numbers;
    for (int i = 0; i < page->Count; ++i) numbers.push_back(page->SubPage(i)->SubPageNumber);
    return numbers;
  }

  static void AdvanceMs(int64_t ms) { pc::Sleep(ms * 1000); }

  pc::testing::VirtualMachine vm;  // the store's clock; first, so it outlives the store
  TPages store;
};

TEST_F(PageStore, SubPageRowsHaveTheBroadcastShape) {
  std::unique_ptr<TSubPage> s(Sub(0x100, 1, {Row(5, "Hello")}));
  ASSERT_EQ(s->RowCount, 2);
  const DecodedPacket row5 = Row(5, "Hello");
  const uint8_t* stored = s->Row(1);
  EXPECT_EQ(stored[0], 0x55);
  EXPECT_EQ(stored[1], 0x55);
  EXPECT_EQ(stored[2], 0x27);
  EXPECT_EQ(0, std::memcmp(stored + 3, &row5, sizeof row5));
  EXPECT_NEAR(s->Stamp, Now(), 1e-9);
  EXPECT_EQ(TSubPage(0x100, 0, 0, nullptr).Rows, nullptr);
}

// The same transmission: equal row count and rows 1 onward; the header is not compared.
TEST_F(PageStore, SameRowsComparesEveryRowButTheHeader) {
  struct Case {
    const char* what;
    std::vector<DecodedPacket> a, b;
    std::string clockB;
    bool same;
  };
  const Case cases[] = {
      {"only the header differs",
       {Row(1, "x"), Row(2, "y")},
       {Row(1, "x"), Row(2, "y")},
       "12:00:01",
       true},
      {"header rows only", {}, {}, "23:59:59", true},
      {"one more row, common rows equal",
       {Row(1, "x")},
       {Row(1, "x"), Row(26, "")},
       "12:00:00",
       false},
      {"one character differs",
       {Row(1, "x"), Row(2, "y")},
       {Row(1, "x"), Row(2, "z")},
       "12:00:00",
       false},
      {"same rows in another order",
       {Row(1, "x"), Row(2, "x")},
       {Row(2, "x"), Row(1, "x")},
       "12:00:00",
       false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TSubPage> a(Sub(0x100, 1, c.a));
    std::unique_ptr<TSubPage> b(Sub(0x100, 1, c.b, c.clockB));
    EXPECT_EQ(SameRows(a.get(), b.get()), c.same) << c.what;
  }
}

TEST_F(PageStore, FirstSubPageCreatesThePageInOrderAndQueuesIt) {
  for (int page : {0x300, 0x100, 0x200}) AddSubPage(&store, Sub(page, 1, {Row(1, "text")}));
  ASSERT_EQ(store.Count, 3);
  EXPECT_EQ(store.Page(0)->PageNumber, 0x100);
  EXPECT_EQ(store.Page(1)->PageNumber, 0x200);
  EXPECT_EQ(store.Page(2)->PageNumber, 0x300);

  ASSERT_EQ(ChangeQueue->Count, 3);
  std::unique_ptr<TPage> snapshot = TakeSnapshot();
  EXPECT_EQ(snapshot->PageNumber, 0x300);  // in the order the changes happened
  ASSERT_EQ(snapshot->Count, 1);
  // A deep copy: other objects, same rows.
  TSubPage* copy = snapshot->SubPage(0);
  TSubPage* stored = store.Page(2)->SubPage(0);
  EXPECT_NE(copy, stored);
  EXPECT_NE(copy->Rows.get(), stored->Rows.get());
  EXPECT_EQ(copy->RowCount, 2);
  EXPECT_EQ(0, std::memcmp(copy->Row(0), stored->Row(0), 2 * kStoredRowSize));
}

TEST_F(PageStore, RepetitionOnlyRefreshesTheStamp) {
  AddSubPage(&store, Sub(0x150, 1, {Row(1, "news")}, "12:00:00"));
  delete TakeSnapshot().release();
  TSubPage* stored = store.Page(0)->SubPage(0);
  const double first = stored->Stamp;

  AdvanceMs(30 * 1000);
  AddSubPage(&store, Sub(0x150, 1, {Row(1, "news")}, "12:00:30"));
  EXPECT_EQ(ChangeQueue->Count, 0);
  ASSERT_EQ(store.Page(0)->Count, 1);
  EXPECT_EQ(store.Page(0)->SubPage(0), stored);  // kept, the new copy destroyed
  EXPECT_NEAR((stored->Stamp - first) * 86400, 30.0, 1e-3);
}

TEST_F(PageStore, ChangeReplacesInPlaceAndSnapshotHoldsAllSubPages) {
  for (int sub : {3, 1, 2}) AddSubPage(&store, Sub(0x200, sub, {Row(1, "old")}));
  while (ChangeQueue->Count > 0) delete TakeSnapshot().release();

  AddSubPage(&store, Sub(0x200, 2, {Row(1, "new"), Row(27, "")}));
  TPage* page = store.Page(0);
  EXPECT_EQ(SubPageNumbers(page), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(page->SubPage(1)->RowCount, 3);

  ASSERT_EQ(ChangeQueue->Count, 1);
  std::unique_ptr<TPage> snapshot = TakeSnapshot();
  EXPECT_EQ(SubPageNumbers(snapshot.get()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(snapshot->SubPage(1)->RowCount, 3);
}

// Rows received for a filed subpage go into it: a repetition only refreshes its stamp,
// a change of text or of the row count gives it the new rows, stamped, and a snapshot.
TEST_F(PageStore, FiledRowsRefreshOrReplaceTheSubPageInPlace) {
  const auto file = [&](std::vector<DecodedPacket> rows, const std::string& clock) {
    rows.insert(rows.begin(), Header(clock));
    FileRows(&store, 0x150, 1, static_cast<int>(rows.size()), rows.data());
  };
  file({Row(1, "news")}, "12:00:00");
  ASSERT_EQ(ChangeQueue->Count, 1);
  delete TakeSnapshot().release();
  TSubPage* stored = store.Page(0)->SubPage(0);

  struct Step {
    std::vector<DecodedPacket> rows;
    const char* clock;
    bool change;
  };
  const Step steps[] = {
      {{Row(1, "news")}, "12:00:30", false},
      {{Row(1, "NEWS")}, "12:01:00", true},
      {{Row(1, "NEWS"), Row(2, "more")}, "12:01:30", true},
      {{Row(1, "news")}, "12:02:00", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.clock);
    AdvanceMs(30 * 1000);
    file(step.rows, step.clock);
    std::unique_ptr<TSubPage> sent(Sub(0x150, 1, step.rows, step.clock));
    ASSERT_EQ(store.Page(0)->Count, 1);
    ASSERT_EQ(store.Page(0)->SubPage(0), stored);
    EXPECT_NEAR(stored->Stamp, Now(), 1e-9);
    EXPECT_TRUE(SameRows(stored, sent.get()));
    // A repetition keeps the header it was first filed with; a change takes the new one.
    EXPECT_EQ(std::memcmp(stored->Row(0), sent->Row(0), kStoredRowSize) == 0, step.change);
    ASSERT_EQ(ChangeQueue->Count, step.change ? 1 : 0);
    if (step.change) {
      EXPECT_TRUE(SameRows(TakeSnapshot()->SubPage(0), sent.get()));
    }
  }
}

// A page that changes again while its snapshot still waits: the newer snapshot takes the
// older one's place, so the queue never holds more snapshots than there are pages.
TEST_F(PageStore, QueueHoldsTheNewestSnapshotOfAPageInItsFirstPlace) {
  AddSubPage(&store, Sub(0x100, 1, {Row(1, "a")}));
  AddSubPage(&store, Sub(0x200, 1, {Row(1, "x")}));
  AddSubPage(&store, Sub(0x100, 1, {Row(1, "b"), Row(2, "b")}));
  AddSubPage(&store, Sub(0x100, 2, {Row(1, "c")}));
  ASSERT_EQ(ChangeQueue->Count, 2);
  std::unique_ptr<TPage> first = TakeSnapshot();
  EXPECT_EQ(first->PageNumber, 0x100);
  EXPECT_EQ(SubPageNumbers(first.get()), (std::vector<int>{1, 2}));
  EXPECT_EQ(first->SubPage(0)->RowCount, 3);
  EXPECT_EQ(TakeSnapshot()->PageNumber, 0x200);
}

// A snapshot still waiting is brought up to date where it waits: it holds the latest rows
// of each subpage, also when only their text changed, and no subpage the page has lost.
TEST_F(PageStore, WaitingSnapshotHoldsTheLatestRowsAndNoLostSubPage) {
  AddSubPage(&store, Sub(0x100, 1, {Row(1, "old")}));
  AddSubPage(&store, Sub(0x100, 2, {Row(1, "two")}));
  AdvanceMs(60 * 1000);
  AddSubPage(&store, Sub(0x100, 1, {Row(1, "new")}));
  AdvanceMs(10 * 60 * 1000 - 30 * 1000);
  PurgePages(&store);  // subpage 2 expires
  ASSERT_EQ(ChangeQueue->Count, 1);
  std::unique_ptr<TPage> snapshot = TakeSnapshot();
  ASSERT_EQ(SubPageNumbers(snapshot.get()), (std::vector<int>{1}));
  const TSubPage* stored = store.Page(0)->SubPage(0);
  ASSERT_EQ(snapshot->SubPage(0)->RowCount, 2);
  EXPECT_EQ(0, std::memcmp(snapshot->SubPage(0)->Row(0), stored->Row(0), 2 * kStoredRowSize));
}

// A subpage stamped at t survives a purge at exactly t + PageLife and is gone at any
// later purge; the page goes with its last subpage, and its empty snapshot is queued.
TEST_F(PageStore, PurgeDropsSubPagesOnlyAfterThePageLife) {
  AddSubPage(&store, Sub(0x100, 1, {Row(1, "a")}));
  AdvanceMs(1000);
  AddSubPage(&store, Sub(0x100, 2, {Row(1, "b")}));
  while (ChangeQueue->Count > 0) delete TakeSnapshot().release();

  AdvanceMs(10 * 60 * 1000 - 1000);  // subpage 1 is exactly PageLife old
  PurgePages(&store);
  EXPECT_EQ(ChangeQueue->Count, 0);  // nothing removed, nothing queued
  EXPECT_EQ(store.Page(0)->Count, 2);

  AdvanceMs(1);
  PurgePages(&store);
  ASSERT_EQ(ChangeQueue->Count, 1);
  EXPECT_EQ(SubPageNumbers(TakeSnapshot().get()), (std::vector<int>{2}));

  AdvanceMs(1000);
  PurgePages(&store);
  EXPECT_EQ(store.Count, 0);
  ASSERT_EQ(ChangeQueue->Count, 1);
  std::unique_ptr<TPage> last = TakeSnapshot();
  EXPECT_EQ(last->PageNumber, 0x100);
  EXPECT_EQ(last->Count, 0);
}

// Purged every 10 s as the window does, a subpage never received again goes between
// 10:00 and 10:10 after its stamp.
TEST_F(PageStore, PurgeEveryTenSecondsDropsBetweenTenMinutesAndTenMinutesTen) {
  PageLife = StrToTime("0:10:0");
  AdvanceMs(3700);
  AddSubPage(&store, Sub(0x777, 5, {Row(1, "weather")}));
  // The purges come every 10 s from the stamp on, so one falls exactly at 10:00.
  const double stamp = store.Page(0)->SubPage(0)->Stamp;
  int64_t goneAfterMs = -1;
  for (int tick = 1; tick <= 100 && goneAfterMs < 0; ++tick) {
    AdvanceMs(10 * 1000);
    PurgePages(&store);
    if (store.Count == 0) goneAfterMs = std::llround((Now() - stamp) * 86400e3);
  }
  EXPECT_GT(goneAfterMs, 10 * 60 * 1000);
  EXPECT_LE(goneAfterMs, 10 * 60 * 1000 + 10 * 1000);
}

// Removal moves the next item into the freed place; it must be examined too.
TEST_F(PageStore, NeighboursExpiringTogetherAllGoInOnePurge) {
  for (int sub : {1, 2, 3}) AddSubPage(&store, Sub(0x100, sub, {Row(1, "x")}));
  for (int page : {0x101, 0x102}) AddSubPage(&store, Sub(page, 1, {Row(1, "x")}));
  AdvanceMs(60 * 1000);
  AddSubPage(&store, Sub(0x100, 3, {Row(1, "changed")}));
  while (ChangeQueue->Count > 0) delete TakeSnapshot().release();

  AdvanceMs(10 * 60 * 1000 - 30 * 1000);
  PurgePages(&store);
  ASSERT_EQ(store.Count, 1);
  EXPECT_EQ(SubPageNumbers(store.Page(0)), (std::vector<int>{3}));
  ASSERT_EQ(ChangeQueue->Count, 3);  // one per page
  EXPECT_EQ(SubPageNumbers(TakeSnapshot().get()), (std::vector<int>{3}));
  EXPECT_EQ(TakeSnapshot()->PageNumber, 0x101);
  EXPECT_EQ(TakeSnapshot()->PageNumber, 0x102);
}

}  // namespace
