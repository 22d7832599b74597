// The capture thread at the end of the whole chain, in virtual time: what it files is
// what the station sends.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "air/builtin_service.h"
#include "capture_rig.h"
#include "chain.h"
#include "packets.h"
#include "page_rows.h"
#include "pc/clock.h"
#include "recording.h"

namespace {

using Files = std::map<int, std::string>;

constexpr int64_t kMinute = 60 * 1000;

// The page files the pages on air make, rendered by the program's own renderer from
// their rows sent without a fault. Only pages the program stores (up to 899) count.
Files FilesOnAirNow() {
  const air::FieldTime now{pc::Now(), pc::BootLocalMicros() + pc::Now()};
  Files files;
  for (const auto& page : air::MakeBuiltinProgramme()->PagesOnAir(now)) {
    if (page->number > 0x899) continue;
    TPage snapshot(page->number);
    for (const air::TtiSubpage& sub : page->subpages) {
      std::vector<DecodedPacket> records = {testpackets::PageHeader(page->number, sub.subcode)};
      for (const auto& [row, text] : sub.rows)
        if (row >= 1 && row <= 24) records.push_back(testpackets::Row(row, text));
      snapshot.InsertSorted(new TSubPage(page->number, testpackets::SubPageOf(sub.subcode),
                                         static_cast<int>(records.size()), records.data()));
    }
    files[page->number] = RenderPage(&snapshot);
  }
  return files;
}

std::vector<int> Numbers(const Files& files) {
  std::vector<int> numbers;
  for (const auto& [number, text] : files) numbers.push_back(number);
  return numbers;
}

struct Outcome {
  Files files;
  Files expected;
  int snapshots = 0;
  uint64_t good = 0;
  uint64_t bad = 0;
};

Outcome Receive(const teste2e::ChainSettings& settings, int64_t ms) {
  teste2e::Chain chain(settings);
  EXPECT_EQ(chain.OpenResult(), 0);
  if (chain.OpenResult() == 0) chain.player->Play(ms);
  return {chain.player->files, FilesOnAirNow(), chain.player->snapshots, chain.player->good,
          chain.player->bad};
}

// Three and a half minutes of the built-in service: every page it has on air, with all
// its subpages, ends up in its file as sent, the minute-by-minute live pages in their
// latest version; a second run gives the very same files.
TEST(CaptureChain, FilesTheBuiltInServiceAsSent) {
  const Outcome first = Receive({}, 3 * kMinute + 30000);
  EXPECT_EQ(Numbers(first.files), Numbers(first.expected));
  for (const auto& [number, text] : first.expected)
    EXPECT_EQ(first.files.count(number) ? first.files.at(number) : "(no file)", text)
        << std::hex << "page " << number;
  EXPECT_GT(first.good, 100000u);
  EXPECT_EQ(first.bad, 0u);

  const Outcome second = Receive({}, 3 * kMinute + 30000);
  EXPECT_EQ(second.files, first.files);
  EXPECT_EQ(second.snapshots, first.snapshots);
  EXPECT_EQ(second.good, first.good);
}

// With bit errors on the air, pages with a damaged character are held back until a
// clean transmission comes: every file still ends up as sent.
TEST(CaptureChain, NoisyReceptionWaitsForCleanPages) {
  const Outcome noisy = Receive({"builtin", 2e-5, 7}, 3 * kMinute + 30000);
  EXPECT_GT(noisy.bad, 0u);
  EXPECT_EQ(Numbers(noisy.files), Numbers(noisy.expected));
  for (const auto& [number, text] : noisy.expected)
    EXPECT_EQ(noisy.files.count(number) ? noisy.files.at(number) : "(no file)", text)
        << std::hex << "page " << number;
}

// Heavy noise: many packets are lost, nothing breaks, and the page files keep their
// form. (Rows lost on the way leave their lines empty; a character with two flipped
// bits passes the parity check, so the text itself is not compared here.)
TEST(CaptureChain, HeavyNoiseBreaksNothing) {
  const Outcome noisy = Receive({"builtin", 1e-3, 3}, kMinute);
  EXPECT_GT(noisy.bad, noisy.good / 100);
  EXPECT_GT(noisy.files.size(), noisy.expected.size() / 2);
  for (const auto& [number, text] : noisy.files) {
    int lines = 0;
    for (size_t at = 0; at < text.size(); ++lines) {
      const size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << std::hex << "page " << number;
      EXPECT_TRUE(end - at == 0 || end - at == 40) << std::hex << "page " << number;
      at = end + 2;
    }
    EXPECT_EQ(lines % 24, 0) << std::hex << "page " << number;
  }
}

// A recording played once through the chain files exactly what the capture thread
// files when the same packets are handed to it straight, in the same order.
TEST(CaptureChain, RecordingArrivesAsRecorded) {
  const std::string recording = std::string(E2E_TEST_DATA) + "/bbc1-ceefax-2006-01-22.t42";
  const Outcome chained = Receive({"t42once:" + recording}, 2 * kMinute);

  testcapture::Rig straight;
  const size_t packets = teste2e::QueueRecording(*straight.tele, recording);
  teste2e::WindowPlayer player(straight.thread);
  player.Play(2 * kMinute);

  EXPECT_GT(chained.files.size(), 50u);
  // Not the number of snapshots: handed over all at once, the packets change many pages
  // again while their snapshots wait, and each waiting page is written once.
  EXPECT_EQ(chained.files, player.files);
  EXPECT_EQ(chained.good + chained.bad, packets);
}

// The 2006 recording looped for 240 s of machine time (three passes) with one bit in a
// thousand received wrong, a weak signal: with RECEPTION=mend the page files keep at least
// 99 % of the rows of text that those of a clean reception hold, and at most 0.1 % of the
// rows they show are texts the clean reception never held on that row of that page.
TEST(CaptureChain, MendsAWeakSignal) {
  const std::string source = "t42:" + std::string(E2E_TEST_DATA) + "/bbc1-ceefax-2006-01-22.t42";
  constexpr int64_t kPlayed = 240 * 1000;

  teste2e::PageFiles cleanFiles;
  std::set<teste2e::TextRow> everHeld;
  {
    teste2e::Chain clean({source, 0, 1, TMagazineMode::Auto});
    ASSERT_EQ(clean.OpenResult(), 0);
    clean.player->onWrite = [&](int page, const std::string& text) {
      teste2e::AddRows(page, text, everHeld);
    };
    clean.player->Play(kPlayed);
    cleanFiles = clean.player->files;
  }
  teste2e::Chain weak({source, 1e-3, 26, TMagazineMode::Auto, TReceptionMode::Mend});
  ASSERT_EQ(weak.OpenResult(), 0);
  weak.player->Play(kPlayed);

  const teste2e::RowScore score = teste2e::Score(cleanFiles, everHeld, weak.player->files);
  EXPECT_GT(score.rows, 5000u);
  EXPECT_GE(score.KeptShare(), 0.99) << score.kept << " of " << score.rows;
  EXPECT_LE(score.ForeignShare(), 0.001) << score.foreign << " of " << score.shown;
  std::printf("kept %zu of %zu rows, %zu of %zu shown never held\n", score.kept, score.rows,
              score.foreign, score.shown);
}

}  // namespace
