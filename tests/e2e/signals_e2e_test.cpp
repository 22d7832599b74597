// Digital and live signals through the whole receiving chain: a transport stream files
// what its 42-byte extraction files, and packets from a pipe on the real clock are filed
// as they come, a pause in them going out as fields without teletext.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "air/source.h"
#include "chain.h"

namespace {

constexpr int64_t kSecond = 1000;

struct Filed {
  std::map<int, std::string> files;
  uint64_t packets = 0;
};

Filed ReceiveOnce(const std::string& source, int64_t ms) {
  teste2e::Chain chain({source});
  EXPECT_EQ(chain.OpenResult(), 0);
  if (chain.OpenResult() == 0) chain.player->Play(ms);
  return {chain.player->files, chain.player->good + chain.player->bad};
}

// The French DVB-T recording, played once at its broadcast pace (36.6 s), leaves the
// same page files as its extraction played as fast as the card takes packets.
TEST(SignalChain, TransportStreamFilesWhatItsExtractionFiles) {
  const std::string data = E2E_TEST_DATA;
  const Filed ts = ReceiveOnce("tsonce:" + data + "/arte-tnt-dvbt-teletext.ts", 40 * kSecond);
  const Filed t42 = ReceiveOnce("t42once:" + data + "/arte-tnt-dvbt-teletext.t42", 40 * kSecond);
  EXPECT_GT(ts.files.size(), 80u);
  EXPECT_EQ(ts.packets, 6412u);
  EXPECT_EQ(t42.packets, 6412u);
  EXPECT_TRUE(ts.files == t42.files);
}

// Pages `first` to `first + 4` of one magazine, each a header and five rows that name it,
// sent round and round until `count` packets are made.
std::vector<air::PacketBytes> Carousel(int first, const char* part, size_t count) {
  std::vector<air::PacketBytes> packets;
  while (packets.size() < count) {
    for (int page = first; page < first + 5; ++page) {
      packets.push_back(air::HeaderPacket(page, 0, {}, "LIVE TEST                       "));
      for (int row = 1; row <= 5; ++row) {
        char text[41];
        std::snprintf(text, sizeof text, "%s PAGE %03X ROW %d", part, page, row);
        packets.push_back(air::RowPacket(page >> 8, row, text));
      }
    }
  }
  packets.resize(count);
  return packets;
}

// A writer sends two seconds of packets into a named pipe, waits until the pages are
// filed and the pause shows (a quality report without packets while the card still
// interrupts), then sends a second part and ends. Both parts are filed.
TEST(SignalChain, LivePipeOnTheRealClock) {
  signal(SIGPIPE, SIG_IGN);
  const std::string dir = pc::testing::MakeTempDir();
  const std::string fifo = dir + "/signal";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  teste2e::Chain chain({"t42live:" + fifo, 0, 1, true});
  ASSERT_EQ(chain.OpenResult(), 0);
  teste2e::WindowPlayer& player = *chain.player;
  player.askIrqCount = true;

  const auto first = Carousel(0x101, "ONE", 100 * air::kPacketsPerField);
  const auto second = Carousel(0x201, "TWO", 50 * air::kPacketsPerField);
  std::atomic<bool> go_on{false};
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const auto send = [fd](const std::vector<air::PacketBytes>& packets) {
      const auto* p = reinterpret_cast<const char*>(packets.data());
      for (size_t left = packets.size() * sizeof(air::PacketBytes); left > 0;) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0) return false;
        p += n;
        left -= size_t(n);
      }
      return true;
    };
    if (send(first)) {
      go_on.wait(false);
      send(second);
    }
    close(fd);
  });

  const auto filed = [&](int from, const char* part) {
    for (int page = from; page < from + 5; ++page) {
      char row[41];
      std::snprintf(row, sizeof row, "%s PAGE %03X ROW 5", part, page);
      const auto file = player.files.find(page);
      if (file == player.files.end() || file->second.find(row) == std::string::npos) return false;
    }
    return true;
  };
  bool paused = false;
  int64_t irqBefore = -1;
  const bool done = player.PlayUntil(
      [&] {
        if (!paused) {
          // A report without packets after the first part, with interrupts still coming.
          const bool quiet = filed(0x101, "ONE") && !player.quality.empty() &&
                             player.quality.back() == std::pair<uint64_t, uint64_t>{0, 0};
          if (!quiet) {
            irqBefore = -1;
          } else if (irqBefore < 0) {
            irqBefore = player.irqCount;
          } else if (player.irqCount > irqBefore) {
            paused = true;
            go_on = true;
            go_on.notify_all();
          }
          return false;
        }
        return filed(0x201, "TWO");
      },
      120 * kSecond);
  go_on = true;
  go_on.notify_all();
  writer.join();
  EXPECT_TRUE(paused) << "no pause was seen";
  EXPECT_TRUE(done) << player.files.size() << " pages filed";
  std::filesystem::remove_all(dir);
}

}  // namespace
