#include <gtest/gtest.h>

#include <stdexcept>

#include "Classes.hpp"
#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"
#include "pc/thread.h"

namespace {

// Ticks every 20 ms of emulated time until told to end; returns the number of ticks.
class Ticker : public TThread {
 public:
  explicit Ticker(bool suspended, bool fail = false) : TThread(suspended), fail_(fail) {}
  ~Ticker() override {
    if (!Suspended) {
      Terminate();
      WaitFor();
    }
  }
  int ticks = 0;
  uint32_t ranAs = 0;

 protected:
  void Execute() override {
    ranAs = pc::CurrentThreadId();
    if (fail_) throw std::runtime_error("broken");
    while (!Terminated) {
      ++ticks;
      pc::Sleep(20000);
    }
    ReturnValue = ticks;
  }

 private:
  bool fail_;
};

TEST(Thread, SuspendedUntilResumedThenRunsOnTheEmulatedClock) {
  pc::testing::BareMachine vm;
  Ticker t(true);
  t.Priority = tpHigher;
  EXPECT_EQ(t.Priority, tpHigher);
  pc::Sleep(100000);
  EXPECT_TRUE(t.Suspended);
  EXPECT_EQ(t.ticks, 0);

  t.Resume();
  EXPECT_FALSE(t.Suspended);
  pc::Sleep(1000000 - 1);  // ticks at 0, 20, ..., 980 ms
  t.Terminate();
  EXPECT_EQ(t.WaitFor(), 50);
  EXPECT_EQ(t.ranAs, static_cast<uint32_t>(t.ThreadID));
  EXPECT_NE(t.ranAs, pc::CurrentThreadId());
  EXPECT_TRUE(t.FatalMessage().empty());
}

TEST(Thread, CreatedRunningStartsAtOnce) {
  pc::testing::BareMachine vm;
  Ticker t(false);
  pc::Sleep(30000);
  EXPECT_EQ(t.ticks, 2);
}

// An exception ends the thread and is kept; the program goes on.
TEST(Thread, ExceptionEndsOnlyTheThread) {
  pc::testing::BareMachine vm;
  Ticker t(false, true);
  EXPECT_EQ(t.WaitFor(), 0);
  EXPECT_EQ(t.FatalMessage(), "broken");
}

TEST(Thread, NeverStartedIsDiscardedAndCannotBeWaitedFor) {
  pc::testing::BareMachine vm;
  {
    Ticker t(true);
    EXPECT_THROW(t.WaitFor(), EThread);
  }
  pc::Sleep(100000);  // the machine shuts down cleanly: no thread is left running
}

}  // namespace
