// Real mode: threads run truly concurrently on the same waits (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"
#include "pc/thread.h"
#include "pc/wait.h"

namespace {

using pc::testing::TestMachine;

TEST(RealMode, ConcurrentThreadsHandOffThroughOneWaitQueue) {
  TestMachine machine("[Machine]\nClock=real\n", {}, pc::Machine::Parts::None);
  ASSERT_EQ(pc::Mode(), pc::ClockMode::Real);
  pc::WaitQueue changed("the counter");
  int counter = 0;
  std::set<uint32_t> ids;
  std::vector<std::unique_ptr<pc::Thread>> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(std::make_unique<pc::Thread>("adder" + std::to_string(t), [&] {
      for (int i = 0; i < 500; ++i) {
        pc::MachineLock lock = pc::LockMachine();
        ++counter;
        ids.insert(pc::CurrentThreadId());
        changed.NotifyAll();
      }
    }));
  }
  {
    pc::MachineLock lock = pc::LockMachine();
    EXPECT_TRUE(changed.WaitUntil(lock, pc::kForever, [&] { return counter == 2000; }));
  }
  for (auto& thread : threads) EXPECT_TRUE(thread->Join());
  EXPECT_EQ(ids, (std::set<uint32_t>{2, 3, 4, 5}));
  for (auto& thread : threads) EXPECT_FALSE(pc::ThreadAlive(thread->Id()));
}

// Short timed waits end as often as not just as the notify comes: each such wake must
// still reach its thread (the other side waits without a deadline and would hang), and no
// thread may be left on the queue (destroying it would stop the program).
TEST(RealMode, TimedWaitsThatRaceNotifiesLoseNoWakeAndLeaveNoWaiter) {
  TestMachine machine("[Machine]\nClock=real\n", {}, pc::Machine::Parts::None);
  constexpr int kRounds = 2000;
  int round = 0;
  {
    pc::WaitQueue turn("the turn");
    // Each side takes its turn (even rounds on the main thread, odd ones on the other) and
    // hands over.
    auto play = [&](pc::MachineLock& lock, int mine, bool timed) {
      while (round < kRounds) {
        if (round % 2 == mine) {
          ++round;
          turn.NotifyOne();
        } else {
          turn.Wait(lock, timed ? pc::Now() + 20 : pc::kForever);
        }
      }
    };
    pc::Thread other("other", [&] {
      pc::MachineLock lock = pc::LockMachine();
      play(lock, 1, false);
    });
    pc::MachineLock lock = pc::LockMachine();
    play(lock, 0, true);
    lock.unlock();
    EXPECT_TRUE(other.Join());
  }
  EXPECT_EQ(round, kRounds);
}

TEST(RealMode, SuspendedThreadWaitsForResumeAndADroppedOneNeverRuns) {
  TestMachine machine("[Machine]\nClock=real\n", {}, pc::Machine::Parts::None);
  pc::WaitQueue ran_queue("the ran flag");
  bool ran = false, dropped_ran = false;
  {
    pc::Thread dropped(
        "dropped", [&] { dropped_ran = true; }, pc::Thread::Start::Suspended);
  }
  pc::Thread worker(
      "worker",
      [&] {
        pc::MachineLock lock = pc::LockMachine();
        ran = true;
        ran_queue.NotifyAll();
      },
      pc::Thread::Start::Suspended);
  {
    pc::MachineLock lock = pc::LockMachine();
    EXPECT_FALSE(ran_queue.WaitUntil(lock, pc::Now() + 1000, [&] { return ran; }));
  }
  worker.Resume();
  worker.Join();
  pc::MachineLock lock = pc::LockMachine();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(dropped_ran);
}

// A wait that nobody needs to the microsecond ends on the machine's timer tick (a field of
// the card, counted from boot); the virtual clock keeps every deadline exact.
TEST(RealMode, DeadlinesMoveOnToTheTimerTickOnlyOnTheWallClock) {
  struct Case {
    int64_t deadline, onTick;
  };
  const Case cases[] = {{0, 0},
                        {1, 20000},
                        {20000, 20000},
                        {20001, 40000},
                        {pc::kForever, pc::kForever},
                        {pc::kForever - 5, pc::kForever - 5}};
  {
    TestMachine machine("[Machine]\nClock=real\n", {}, pc::Machine::Parts::None);
    for (const Case& c : cases) EXPECT_EQ(pc::OnTimerTick(c.deadline), c.onTick) << c.deadline;
  }
  TestMachine machine("[Machine]\nClock=virtual\n", {}, pc::Machine::Parts::None);
  for (const Case& c : cases) EXPECT_EQ(pc::OnTimerTick(c.deadline), c.deadline);
}

// On the wall clock a sleep, and a timed wait that nobody needs to the microsecond, end
// on the tick, never before it; a timeout of 0 stays a look that does not wait.
TEST(RealMode, SleepsAndTimeoutsEndOnTheTick) {
  TestMachine machine("[Machine]\nClock=real\n", {}, pc::Machine::Parts::None);
  for (const int64_t micros : {1, 7000, 20000}) {
    const int64_t asked = pc::Now() + micros;
    pc::Sleep(micros);
    EXPECT_GE(pc::Now(), pc::OnTimerTick(asked)) << micros;
  }
  const int64_t before = pc::Now();
  const int64_t timeout = pc::TimeoutDeadline(1000);
  EXPECT_EQ(timeout % 20000, 0);
  EXPECT_GT(timeout, before);
  const int64_t look = pc::TimeoutDeadline(0);
  EXPECT_GE(look, before);
  EXPECT_LE(look, pc::Now());
}

TEST(RealMode, AThreadMayDestroyItsOwnObject) {
  TestMachine machine("[Machine]\nClock=real\n", {}, pc::Machine::Parts::None);
  pc::WaitQueue freed("the freed flag");
  bool done = false;
  pc::Thread* self = nullptr;
  self = new pc::Thread(
      "self-freeing",
      [&] {
        pc::MachineLock lock = pc::LockMachine();
        lock.unlock();
        delete self;
        lock.lock();
        done = true;
        freed.NotifyAll();
      },
      pc::Thread::Start::Suspended);
  const uint32_t id = self->Id();
  self->Resume();
  {
    pc::MachineLock lock = pc::LockMachine();
    freed.WaitUntil(lock, pc::kForever, [&] { return done; });
  }
  while (pc::ThreadAlive(id)) pc::Sleep(100);
}

}  // namespace
