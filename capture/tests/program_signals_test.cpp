// The capture program on digital and live signals: a transport stream, and 42-byte
// packets piped into it on the real clock. A live run is not timed: the test follows the
// program's output and its page folder and goes on when what it waits for has happened,
// with a generous limit only so that a fault cannot hang the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "air/packet.h"
#include "program_run.h"

namespace capturetest {
namespace {

const std::string kData = CAPTURE_TEST_DATA;
const std::string kBuildIni = "[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=49.75\n";
constexpr auto kSafety = std::chrono::seconds(120);

using Files = std::map<std::string, std::string>;

// The program headless on the real clock, started with `input` as its standard input
// (-1: none of the test's), ended by Ctrl+C when the test has seen enough.
class LiveProgram {
 public:
  LiveProgram(const ProgramSetup& setup, int input) : setup_(setup) {
    signal(SIGPIPE, SIG_IGN);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    output_ = out[0];
    std::vector<std::string> args = {setup.program(), "--headless", "--detailed", "--machine",
                                     setup.machine()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    pages_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(pages_, setup.pages().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~LiveProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGINT);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
    close(pages_);
  }

  // Follows the output and the page folder until `done(output, files)` holds. False when
  // the program ended or the limit passed first.
  bool WaitFor(const std::function<bool(const std::string&, const Files&)>& done) {
    const auto limit = std::chrono::steady_clock::now() + kSafety;
    while (!done(out, setup_.Files())) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          limit - std::chrono::steady_clock::now());
      pollfd fds[2] = {{output_, POLLIN, 0}, {pages_, POLLIN, 0}};
      if (left.count() <= 0 || poll(fds, 2, int(left.count())) <= 0) return false;
      char buffer[4096];
      if (fds[1].revents)
        while (read(pages_, buffer, sizeof buffer) > 0) {
        }
      if (fds[0].revents) {
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) return done(out, setup_.Files());  // the program has ended
        out.append(buffer, size_t(n));
      }
    }
    return true;
  }

  std::string out;  // standard output and error so far

 private:
  const ProgramSetup& setup_;
  pid_t pid_ = -1;
  int output_ = -1;
  int pages_ = -1;
};

// The French DVB-T recording's page files, three ways: its 42-byte extraction played once
// in virtual time, the transport stream played once at its own pace, and the extraction
// piped into the program's standard input on the real clock, as
// `cat arte-tnt-dvbt-teletext.t42 | ttxskimlo --machine P` with t42live:- does.
TEST(ProgramSignals, TransportStreamAndPipedRecordingLeaveTheRecordingsPages) {
  Files expected;
  {
    ProgramSetup setup({.air = "49.75=t42once:" + kData + "/arte-tnt-dvbt-teletext.t42\n"},
                       "virtual", kBuildIni);
    const ProgramResult result = setup.Run({"--run-for", "20"});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    expected = setup.Files();
    ASSERT_GT(expected.size(), 80u);
  }
  {
    ProgramSetup setup({.air = "49.75=tsonce:" + kData + "/arte-tnt-dvbt-teletext.ts\n"}, "virtual",
                       kBuildIni);
    const ProgramResult result = setup.Run({"--run-for", "50"});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(result.out.find("teletext PID 0x42C, the first teletext stream in the PMT"),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(setup.Files() == expected);
  }
  ProgramSetup setup({.air = "49.75=t42live:-\n"}, "real", kBuildIni);
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  LiveProgram program(setup, in[0]);
  close(in[0]);
  std::thread cat([&] {
    std::ifstream file(kData + "/arte-tnt-dvbt-teletext.t42", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    FILE* pipe = fdopen(in[1], "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), pipe);
    std::fclose(pipe);
  });
  const bool all =
      program.WaitFor([&](const std::string&, const Files& files) { return files == expected; });
  cat.join();
  EXPECT_TRUE(all) << setup.Files().size() << " of " << expected.size() << " pages\n"
                   << program.out;
}

// Pages `first` to `first + 4` of one magazine, each a header and five rows that name it,
// sent `rounds` times (30 packets a round).
std::vector<air::PacketBytes> Carousel(int first, const char* part, int rounds) {
  std::vector<air::PacketBytes> packets;
  for (int round = 0; round < rounds; ++round) {
    for (int page = first; page < first + 5; ++page) {
      packets.push_back(air::HeaderPacket(page, 0, {}, "LIVE TEST"));
      for (int row = 1; row <= 5; ++row) {
        char text[41];
        std::snprintf(text, sizeof text, "%s PAGE %03X ROW %d", part, page, row);
        packets.push_back(air::RowPacket(page >> 8, row, text));
      }
    }
  }
  return packets;
}

// Whether the files hold pages `first` to `first + 4` of `part`.
bool Filed(const Files& files, int first, const char* part) {
  for (int page = first; page < first + 5; ++page) {
    char name[16], row[41];
    std::snprintf(name, sizeof name, "CT1.%03X", page);
    std::snprintf(row, sizeof row, "%s PAGE %03X ROW 5", part, page);
    const auto file = files.find(name);
    if (file == files.end() || file->second.find(row) == std::string::npos) return false;
  }
  return true;
}

// A writer sends two seconds of packets into a named pipe, then waits until their pages
// are filed and the pause shows (the window says video without teletext), then sends a
// second part and ends. The pages of both parts are filed. (Each part ends with a whole
// page: the next header would file a page cut short as it was sent.)
TEST(ProgramSignals, LivePipeWithAPause) {
  ProgramSetup setup({.air = "49.75=t42live:signal\n"}, "real", kBuildIni);
  const std::string fifo = setup.machine().substr(0, setup.machine().rfind('/')) + "/signal";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  LiveProgram program(setup, -1);
  const auto first = Carousel(0x101, "ONE", 54), second = Carousel(0x201, "TWO", 27);
  std::atomic<bool> goOn{false};
  std::thread writer([&] {
    FILE* pipe = std::fopen(fifo.c_str(), "wb");
    if (!pipe) return;
    std::fwrite(first.data(), sizeof(air::PacketBytes), first.size(), pipe);
    std::fflush(pipe);
    goOn.wait(false);
    std::fwrite(second.data(), sizeof(air::PacketBytes), second.size(), pipe);
    std::fclose(pipe);
  });
  size_t before = 0;  // output before the first part was filed
  const bool paused = program.WaitFor([&](const std::string& out, const Files& files) {
    if (!Filed(files, 0x101, "ONE")) {
      before = out.size();
      return false;
    }
    for (size_t at = before; at < out.size();) {  // a whole line saying so
      const size_t end = out.find('\n', at);
      if (end == std::string::npos) break;
      const std::string line = out.substr(at, end - at);
      if (line.find("paVideo=lime") != std::string::npos &&
          line.find("paTTX=red") != std::string::npos)
        return true;
      at = end + 1;
    }
    return false;
  });
  EXPECT_TRUE(paused) << program.out;
  goOn = true;
  goOn.notify_all();
  const bool both = program.WaitFor(
      [&](const std::string&, const Files& files) { return Filed(files, 0x201, "TWO"); });
  // A reader of the test's own, so that a writer still waiting for one goes on.
  const int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  close(unblock);
  EXPECT_TRUE(both) << program.out;
  EXPECT_TRUE(Filed(setup.Files(), 0x101, "ONE"));
}

}  // namespace
}  // namespace capturetest
