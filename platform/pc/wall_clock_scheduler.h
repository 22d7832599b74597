// The wall clock's scheduler: every emulated thread is an OS thread of its own and they
// truly run at once under the machine lock; a waiting thread sleeps on a baton of its own,
// which the notify that takes it off the queue posts.
//
// Each wake-up here costs the host a switch of threads, so the stand-ins are told to spare
// them (TimerSlack, RunsDeferredWorkInline): a wake-up that nobody needs to the
// microsecond may come up to one field of the card (20 ms) late, which is what a window
// that stores pages, a card that looks around while idle, or one that hands over its
// fields two at a time, can take. Sleeps and Win32 timeouts end on the machine's timer
// tick (pc::OnTimerTick), where the card's fields fall, so that the threads due around one
// instant wake together.
#pragma once

#include <chrono>

#include "pc/scheduler.h"

namespace pc::detail {

class WallClockScheduler final : public Scheduler {
 public:
  explicit WallClockScheduler(uint64_t generation);

  ClockMode mode() const override { return ClockMode::Real; }
  int64_t Now() const override;
  int64_t TimerSlack() const override { return kTimerSlack; }
  bool RunsDeferredWorkInline() const override { return true; }
  bool KeepsPaceWithHost() const override { return true; }
  bool ThreadsRunAtOnce() override { return true; }

  bool Wait(MachineLock& lock, WaitQueue* queue, int64_t deadline) override;
  void Notify(WaitQueue& queue, bool all) override;
  void Sleep(int64_t deadline) override;
  // Nothing to hand over: threads run at once.
  void Poll() override { Touch(); }
  void Resume(ThreadRec& rec) override;
  void Exit(ThreadRec* rec) override;

 private:
  // One field of the card: a busy service changes 16 pages a second, and each page a
  // window stores is a round trip of messages with the capture thread; at 100 ms it
  // managed 11.
  static constexpr int64_t kTimerSlack = 20'000;

  void Admit(MachineLock& lock, ThreadRec* rec) override;
  void Start(ThreadRec* rec, bool suspended) override;
  void RunThread(ThreadRec* rec);
  std::chrono::steady_clock::time_point WallClock(int64_t deadline) const;

  const std::chrono::steady_clock::time_point boot_steady_;
};

}  // namespace pc::detail
