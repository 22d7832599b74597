// Virtual time: who runs when, and that the same scenario always gives the same events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"
#include "pc/thread.h"
#include "pc/thread_local_value.h"
#include "pc/wait.h"

namespace {

using VirtualMachine = pc::testing::BareMachine;

struct Trace {
  std::vector<std::string> lines;
  void Add(const std::string& what) {
    lines.push_back(std::to_string(pc::Now()) + " " + pc::CurrentThreadName() + " " + what);
  }
};

TEST(VirtualClock, StartsAtTheProfileDateAndJumpsToDeadlines) {
  VirtualMachine vm;
  // 2026-12-16 08:00:00 counted from 1970-01-01 00:00:00 with no time zone applied.
  EXPECT_EQ(pc::BootLocalMicros(), 1797408000LL * 1000000);
  EXPECT_EQ(pc::Mode(), pc::ClockMode::Virtual);
  EXPECT_EQ(pc::Now(), 0);
  pc::Sleep(2'500'000);
  EXPECT_EQ(pc::Now(), 2'500'000);
}

// Sleepers wake in deadline order; equal deadlines in the order the sleeps began.
TEST(VirtualClock, SleepersWakeByDeadlineThenByOrderOfSleeping) {
  VirtualMachine vm;
  Trace trace;
  auto sleeper = [&](int64_t micros) {
    return [&trace, micros] {
      pc::Sleep(micros);
      trace.Add("woke");
    };
  };
  {
    pc::Thread a("a", sleeper(30'000));
    pc::Thread b("b", sleeper(10'000));
    pc::Thread c("c", sleeper(10'000));
  }
  EXPECT_EQ(trace.lines,
            (std::vector<std::string>{"10000 b woke", "10000 c woke", "30000 a woke"}));
}

// A waiter with a deadline: woken by a notify before it (true, at the notifier's time) or
// by the deadline (false, exactly at it). The notifier keeps running until it waits.
TEST(VirtualClock, TimedWaitEndsByNotifyOrAtItsDeadline) {
  VirtualMachine vm;
  pc::WaitQueue event("the test event");
  Trace trace;
  bool set = false;
  pc::Thread waiter("waiter", [&] {
    pc::MachineLock lock = pc::LockMachine();
    bool first = event.WaitUntil(lock, 5'000, [&] { return set; });
    lock.unlock();
    trace.Add(first ? "notified" : "timed out");
    lock.lock();
    set = false;
    bool second = event.WaitUntil(lock, 20'000, [&] { return set; });
    lock.unlock();
    trace.Add(second ? "notified" : "timed out");
  });
  pc::Sleep(3'000);
  {
    pc::MachineLock lock = pc::LockMachine();
    set = true;
    event.NotifyAll();
  }
  trace.Add("notify sent");
  waiter.Join();
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"3000 main notify sent", "3000 waiter notified",
                                                   "20000 waiter timed out"}));
}

// A thread that only polls still lets time pass and lets due threads run.
TEST(VirtualClock, PollingAdvancesTimeInSmallSteps) {
  VirtualMachine vm;
  bool done = false;
  pc::Thread worker("worker", [&] {
    pc::Sleep(55);
    done = true;
  });
  int polls = 0;
  while (!done) {
    pc::Poll();
    ++polls;
  }
  EXPECT_EQ(pc::Now(), 60);
  EXPECT_EQ(polls, 6);
}

TEST(VirtualThreads, SuspendedThreadRunsOnlyWhenResumedAndIdsAreSequential) {
  VirtualMachine vm;
  std::vector<std::string> ran;
  EXPECT_EQ(pc::CurrentThreadId(), 1u);
  EXPECT_EQ(pc::CurrentThreadName(), "main");
  pc::Thread never(
      "never", [&] { ran.push_back("never"); }, pc::Thread::Start::Suspended);
  pc::Thread later(
      "later", [&] { ran.push_back("later"); }, pc::Thread::Start::Suspended);
  EXPECT_EQ(never.Id(), 2u);
  EXPECT_EQ(later.Id(), 3u);
  pc::Sleep(1'000);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(pc::ThreadAlive(later.Id()));
  later.Resume();
  later.Join();
  EXPECT_FALSE(pc::ThreadAlive(later.Id()));
  EXPECT_EQ(ran, std::vector<std::string>{"later"});
}

// A thread that frees its own Thread object as it ends (as a self-freeing worker does).
TEST(VirtualThreads, AThreadMayDestroyItsOwnObject) {
  VirtualMachine vm;
  bool done = false;
  pc::Thread* self = nullptr;
  self = new pc::Thread(
      "self-freeing",
      [&] {
        pc::Sleep(10);
        delete self;
        done = true;
      },
      pc::Thread::Start::Suspended);
  const uint32_t id = self->Id();
  self->Resume();
  pc::Sleep(100);
  EXPECT_TRUE(done);
  EXPECT_FALSE(pc::ThreadAlive(id));
}

// Threads created through the platform share one OS thread in virtual mode; their
// per-thread values must stay apart across waits all the same.
TEST(VirtualThreads, ThreadLocalValuesBelongToOneEmulatedThread) {
  VirtualMachine vm;
  pc::ThreadLocal<int> value;
  value.Get() = 1;
  std::vector<int> seen;
  auto body = [&](int mine) {
    return [&, mine] {
      EXPECT_EQ(value.Get(), 0);
      value.Get() = mine;
      pc::Sleep(100);
      seen.push_back(value.Get());
    };
  };
  {
    pc::Thread a("a", body(2));
    pc::Thread b("b", body(3));
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3}));
  EXPECT_EQ(value.Get(), 1);
}

// Several threads that sleep, notify one another and wait with deadlines; the trace of one
// run is the trace of every run.
std::vector<std::string> RunBusyScenario() {
  VirtualMachine vm;
  Trace trace;
  pc::WaitQueue mailbox("the mailbox");
  std::vector<int> box;
  std::vector<std::unique_ptr<pc::Thread>> threads;
  for (int t = 0; t < 3; ++t) {
    threads.push_back(std::make_unique<pc::Thread>("producer" + std::to_string(t), [&, t] {
      for (int i = 0; i < 20; ++i) {
        pc::Sleep(700 * (t + 1) + 13 * (i % 5));
        pc::MachineLock lock = pc::LockMachine();
        box.push_back(t * 100 + i);
        mailbox.NotifyOne();
      }
    }));
  }
  threads.push_back(std::make_unique<pc::Thread>("consumer", [&] {
    int got = 0;
    while (got < 60) {
      pc::MachineLock lock = pc::LockMachine();
      if (!mailbox.WaitUntil(lock, pc::Now() + 1'000, [&] { return !box.empty(); })) {
        lock.unlock();
        trace.Add("idle");
        continue;
      }
      int item = box.front();
      box.erase(box.begin());
      lock.unlock();
      trace.Add("got " + std::to_string(item));
      ++got;
      if (got % 7 == 0) pc::Poll();
    }
  }));
  threads.clear();
  return trace.lines;
}

TEST(VirtualThreads, SameScenarioGivesTheSameTraceEveryRun) {
  std::vector<std::string> first = RunBusyScenario();
  std::vector<std::string> second = RunBusyScenario();
  ASSERT_GE(first.size(), 60u);
  EXPECT_EQ(first, second);
}

using VirtualDeathTest = ::testing::Test;

TEST(VirtualDeathTest, DeadlockNamesEveryThreadAndWhatItWaitsFor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        VirtualMachine vm;
        pc::WaitQueue never("the bell");
        pc::Thread waiter("waiter", [&] {
          pc::MachineLock lock = pc::LockMachine();
          never.Wait(lock);
        });
        waiter.Join();
      },
      "deadlock at t=0.000000 s.*\n.*thread 1 'main': waits for end of thread 'waiter'"
      "\n.*thread 2 'waiter': waits for the bell");
}

TEST(VirtualDeathTest, WatchdogNamesAThreadThatBlocksOutsideThePlatform) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        setenv("VORNAK_WATCHDOG_SECONDS", "0.2", 1);
        VirtualMachine vm;
        pc::Thread stuck("stuck", [] {
          std::mutex mu;
          std::condition_variable cv;
          std::unique_lock<std::mutex> lock(mu);
          cv.wait(lock, [] { return false; });
        });
      },
      "emulated thread 'stuck' has run [0-9]+ s without a platform call: it may block only in "
      "the platform's own waits");
}

TEST(VirtualDeathTest, ShutdownWithThreadsStillRunningSaysWhichOnes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        VirtualMachine vm;
        new pc::Thread("forgotten", [] { pc::Sleep(1'000'000); });
        pc::Sleep(10);
      },
      "shut down while emulated threads still run:\n.*thread 2 'forgotten': sleeps until "
      "t=1.000000 s");
}

}  // namespace
