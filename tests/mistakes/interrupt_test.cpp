// Ctrl+C, SIGTERM, SIGHUP and a closed output on the capture program: the program closes
// as its window's close would, without the question, and everything shuts down in order; a
// second interrupt ends it at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "user_machine.h"

namespace mistakes {
namespace {

const std::string kCapture = TTXSKIMLO_PROGRAM;

// The capture program headless on the machine, its output on a pipe that the test follows.
class CaptureRun {
 public:
  explicit CaptureRun(UserMachine& machine) {
    std::filesystem::create_directories(machine.Path("pages"));
    machine.files["ttxskimlo.ini"] =
        "[GENERAL]\nOUTPUTDIR=" + machine.Path("pages/") + "\n[VARS]\nFREQUENCE=49.75\n";
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    output_ = out[0];
    pid_ = machine.Start(kCapture, {"--headless", "--machine", "%DIR%machine.ini"}, out[1]);
    close(out[1]);
  }
  ~CaptureRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
  }

  // Follows the output until it holds `text`; false when the program ended first. A limit
  // only so that a fault cannot hang the run.
  bool WaitFor(const std::string& text) {
    while (out.find(text) == std::string::npos) {
      pollfd fd = {output_, POLLIN, 0};
      if (poll(&fd, 1, 120'000) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;
      out.append(buffer, size_t(n));
    }
    return true;
  }

  // Reads the rest of the output and waits for the end: the wait status.
  int End() {
    while (WaitFor("\x01")) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  // Closes the reading end of the output, as `| head` does once it has its lines, and waits
  // for the end: the wait status.
  int CloseOutput() {
    close(output_);
    output_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  pid_t pid() const { return pid_; }
  std::string out;

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// The driver unloaded, the configuration was saved, the page files are whole.
void ExpectClosedInOrder(const UserMachine& machine) {
  EXPECT_NE(Contents(machine.Path("debug.log")).find("Tele: unload Ok"), std::string::npos);
  EXPECT_NE(Contents(machine.Path("ttxskimlo.ini")).find("LEFT=20"), std::string::npos);
  EXPECT_NE(Contents(machine.Path("pages/CT1.100")).size(), 0u);
  for (const auto& entry : std::filesystem::directory_iterator(machine.Path("pages")))
    EXPECT_EQ(entry.path().filename().string().rfind("CT1.", 0), 0u) << entry.path();
}

class Interrupt : public testing::TestWithParam<int> {};

TEST_P(Interrupt, ClosesTheProgramAsItsWindowWouldWithoutTheQuestion) {
  UserMachine machine;
  CaptureRun run(machine);
  // Running: pages are being written.
  ASSERT_TRUE(run.WaitFor("Label3=\"1")) << run.out;
  kill(run.pid(), GetParam());
  const int status = run.End();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << run.out;
  EXPECT_EQ(run.out.find("Abort ?"), std::string::npos) << run.out;
  ExpectClosedInOrder(machine);
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT    ? "CtrlC"
                                  : info.param == SIGTERM ? "Sigterm"
                                                          : "Sighup";
                         });

// `ttxskimlo --headless | head -3`: once the reader is gone, the next line written raises
// SIGPIPE, and the program closes as on SIGTERM; what it writes after is lost.
TEST(Interrupt, OutputReaderGoneClosesTheProgramInOrder) {
  UserMachine machine;
  CaptureRun run(machine);
  ASSERT_TRUE(run.WaitFor("Label3=\"1")) << run.out;
  const int status = run.CloseOutput();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectClosedInOrder(machine);
}

// Two of them: the second ends the program at once. Sent while it is stopped, both are
// there when it goes on.
TEST(Interrupt, SecondOneEndsAtOnce) {
  UserMachine machine;
  CaptureRun run(machine);
  ASSERT_TRUE(run.WaitFor("Label3=\"1")) << run.out;
  kill(run.pid(), SIGSTOP);
  int status = 0;
  waitpid(run.pid(), &status, WUNTRACED);
  kill(run.pid(), SIGINT);
  kill(run.pid(), SIGTERM);
  kill(run.pid(), SIGCONT);
  status = run.End();
  EXPECT_TRUE(WIFSIGNALED(status)) << status << "\n" << run.out;
}

}  // namespace
}  // namespace mistakes
