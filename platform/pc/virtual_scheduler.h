// The virtual clock's scheduler: exactly one emulated thread holds the machine at a time.
// Threads created here run as fibers on the OS thread that booted the machine (the host,
// normally the program's main thread), so a hand-off among them and the host is a switch of
// stacks. Other threads that join on their own stay OS threads and wait on a baton for
// their turn; while one of them runs, the host thread waits to serve its fibers again.
// A thread that waits hands the machine to the first ready thread (FIFO in the order they
// became ready); when none is ready, time jumps to the earliest deadline (ties in the order
// the waits began) and that thread runs. No ready thread and no deadline is a deadlock and
// aborts with a list of every thread and what it waits for.
#pragma once

#include <deque>
#include <vector>

#include "pc/host_fiber.h"
#include "pc/scheduler.h"

namespace pc::detail {

class VirtualScheduler final : public Scheduler {
 public:
  explicit VirtualScheduler(uint64_t generation);

  ClockMode mode() const override { return ClockMode::Virtual; }
  int64_t Now() const override { return now_.load(std::memory_order_relaxed); }
  // Every wake-up is exact, and a hand-off costs no more than a call.
  int64_t TimerSlack() const override { return 0; }
  bool RunsDeferredWorkInline() const override { return false; }
  bool KeepsPaceWithHost() const override { return false; }
  bool ThreadsRunAtOnce() override;

  void JoinAsMain() override;
  bool Wait(MachineLock& lock, WaitQueue* queue, int64_t deadline) override;
  void Notify(WaitQueue& queue, bool all) override;
  void Sleep(int64_t deadline) override;
  void Poll() override;
  void Resume(ThreadRec& rec) override;
  void Exit(ThreadRec* rec) override;
  const ThreadRec* Running() const override { return running_.load(std::memory_order_acquire); }

 private:
  void Admit(MachineLock& lock, ThreadRec* rec) override;
  void Start(ThreadRec* rec, bool suspended) override;
  // Gives the machine from `self` to `next` (nullptr: nobody can run). Returns when `self`
  // runs again, or at once when `self_ends`.
  void HandOff(ThreadRec* self, ThreadRec* next, bool self_ends);
  [[noreturn]] static void FiberEntry();
  // Wait, and with `relock` false for a caller that once it runs again needs the lock no
  // more (a sleep, a poll): the lock is then released, and not taken again for nothing.
  bool WaitFor(MachineLock& lock, WaitQueue* queue, int64_t deadline, bool relock);
  void SwitchAway(MachineLock& lock, ThreadRec* self, bool relock);
  // Picks the next thread to run and marks it running; nullptr only when `may_idle` and no
  // thread could ever run again.
  ThreadRec* PickNext(bool may_idle);
  void MakeReady(ThreadRec* rec);
  // After every change of ready_ or timers_: what a poll looks at without the lock.
  void PublishQueues();
  void DropTimer(ThreadRec* rec);
  [[noreturn]] void Deadlock();

  const bool trace_;  // VORNAK_TRACE_SCHEDULER=1: every hand-off on stderr
  std::atomic<int64_t> now_{0};
  std::atomic<ThreadRec*> running_{nullptr};
  uint64_t next_timer_seq_ = 0;
  std::deque<ThreadRec*> ready_;
  // The timed waits, latest first: a machine has a few threads, and the earliest, which
  // time jumps to, comes off the end. The storage stays, so a wait allocates nothing.
  std::vector<TimerKey> timers_;
  std::atomic<size_t> ready_count_{0};
  std::atomic<int64_t> first_deadline_{kForever};
  HostFiber host_;
};

}  // namespace pc::detail
