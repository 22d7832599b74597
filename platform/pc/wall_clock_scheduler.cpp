#include "pc/wall_clock_scheduler.h"

#include "pc/fatal.h"

namespace pc::detail {
namespace {

// The thread that notified usually still holds the lock when the woken one starts (its
// system call returns later than the wake takes effect): spinning a little takes the lock
// as it comes free, where blocking on it would cost two more system calls and a switch.
constexpr int kRelockSpins = 500;

void RelockAfterWake(MachineLock& lock) {
  for (int i = 0; i < kRelockSpins; ++i) {
    if (lock.try_lock()) return;
    CpuRelax();
  }
  lock.lock();
}

}  // namespace

WallClockScheduler::WallClockScheduler(uint64_t generation)
    : Scheduler(generation), boot_steady_(std::chrono::steady_clock::now()) {}

int64_t WallClockScheduler::Now() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               boot_steady_)
      .count();
}

std::chrono::steady_clock::time_point WallClockScheduler::WallClock(int64_t deadline) const {
  return deadline == kForever ? std::chrono::steady_clock::time_point::max()
                              : boot_steady_ + std::chrono::microseconds(deadline);
}

void WallClockScheduler::Admit(MachineLock&, ThreadRec* rec) {
  rec->state = ThreadRec::State::Running;
}

void WallClockScheduler::Sleep(int64_t deadline) {
  // Nothing to hand over: the lock would only be taken to be let go.
  Touch();
  while (Now() < deadline) std::this_thread::sleep_until(WallClock(deadline));
}

bool WallClockScheduler::Wait(MachineLock& lock, WaitQueue* queue, int64_t deadline) {
  Touch();
  if (!queue) {
    lock.unlock();
    if (deadline != kForever) std::this_thread::sleep_until(WallClock(deadline));
    lock.lock();
    return false;
  }
  ThreadRec* self = t_current_rec;
  if (!self || t_current_gen != generation_)
    Fatal("a wait from a thread that has not joined the emulated machine");
  self->queue = queue;
  WaitersOf(*queue).push_back(self);
  lock.unlock();
  const bool posted = self->woken.SleepUntil(WallClock(deadline));
  RelockAfterWake(lock);
  if (posted) return true;
  if (self->queue == queue) {
    std::erase(WaitersOf(*queue), self);
    self->queue = nullptr;
    return false;
  }
  // A notify took it off the queue as the deadline passed; its post has come.
  self->woken.SleepUntil(std::chrono::steady_clock::time_point::max());
  return true;
}

void WallClockScheduler::Notify(WaitQueue& queue, bool all) {
  while (ThreadRec* waiter = TakeFirstWaiter(queue)) {
    waiter->woken.Post();
    if (!all) break;
  }
}

void WallClockScheduler::Start(ThreadRec* rec, bool suspended) {
  rec->state = suspended ? ThreadRec::State::Suspended : ThreadRec::State::Running;
  rec->os = std::thread([this, rec] { RunThread(rec); });
}

void WallClockScheduler::RunThread(ThreadRec* rec) {
  SetCurrent(rec);
  t_current_gen = generation_;
  {
    MachineLock lock(mu_);
    while (rec->state == ThreadRec::State::Suspended) Wait(lock, &rec->resumed, kForever);
  }
  RunBody(rec);
  Exit(rec);
}

void WallClockScheduler::Resume(ThreadRec& rec) {
  Touch();
  MachineLock lock(mu_);
  if (rec.state != ThreadRec::State::Suspended) return;
  rec.state = ThreadRec::State::Running;
  Notify(rec.resumed, true);
}

void WallClockScheduler::Exit(ThreadRec* rec) {
  MachineLock lock(mu_);
  EndLocked(rec);
}

}  // namespace pc::detail
