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
