// The two mailboxes under real concurrency: the test's thread plays the main window,
// taking header texts and snapshots while the capture thread files pages it keeps
// feeding. Run under ThreadSanitizer, this shows that each hand-over is complete on the
// other side and that nothing is lost or freed twice.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "capture_rig.h"
#include "packets.h"

namespace {

using testpackets::PageHeader;
using testpackets::Row;

TEST(CaptureHandover, SnapshotsAndHeadersCrossIntactInRealTime) {
  testcapture::Rig rig("[Machine]\nClock=real\n");
  ASSERT_EQ(rig.thread->OpenResult, 0);

  constexpr int kPages = 100;
  constexpr int kPagesPerRound = 5;
  int fed = 0;
  auto feedSome = [&] {
    for (int i = 0; i < kPagesPerRound && fed <= kPages + 1; ++i, ++fed) {
      // 0x100 first (never stored), then 0x101 to 0x100 + kPages, then a closing header.
      const int page = fed <= kPages ? 0x100 + fed : 0x7FE;
      rig.tele->Queue(PageHeader(page, 0, "P" + std::to_string(page)));
      for (int row = 1; row <= 4; ++row) rig.tele->Queue(Row(row, "row " + std::to_string(row)));
    }
  };

  std::set<int> stored;
  int headers = 0;
  feedSome();
  rig.Ask(WM_GETPAGE);
  MSG msg;
  for (int messages = 0; stored.size() < kPages && messages < 100000; ++messages) {
    ASSERT_GT(GetMessageA(&msg, rig.window, 0, 0), 0);
    if (msg.message == WM_HEADERREADY) {
      AnsiString text;
      rig.thread->TakeHeader(text);
      ASSERT_EQ(text.size(), 32u);
      EXPECT_EQ(text[0], 'P');
      ++headers;
    } else if (msg.message == WM_PAGE) {
      if (msg.lParam > 0) {
        std::unique_ptr<TPage> page(rig.thread->Handover.exchange(nullptr));
        ASSERT_TRUE(page);
        ASSERT_EQ(page->Count, 1);
        EXPECT_EQ(page->SubPage(0)->RowCount, 5);
        EXPECT_TRUE(stored.insert(page->PageNumber).second) << "twice: " << page->PageNumber;
      }
      feedSome();
      rig.Ask(WM_GETPAGE);
      // While more wait, a second request races the hand-over of the first one's
      // answer, as a storing tick does; the thread drops it when the slot is taken.
      if (msg.lParam > 1) rig.Ask(WM_GETPAGE);
    }
  }
  EXPECT_EQ(stored.size(), static_cast<size_t>(kPages));
  EXPECT_EQ(*stored.begin(), 0x101);
  EXPECT_GT(headers, 0);
}

}  // namespace
