/*
 * Schedules the emulated threads on the virtual clock: running_ names the one thread that holds
 * the machine. A thread that waits puts itself on its queue and, when it has a deadline, on
 * timers_; SwitchAway then takes the next thread from PickNext and HandOff either switches fiber
 * stacks on the host or posts an OS thread's baton. Fibers made by Start begin in FiberEntry,
 * which runs the body and then Exit. ready_count_ and first_deadline_ mirror the queues, so Poll
 * can move the clock on without taking the lock.
 */
#include "pc/virtual_scheduler.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <string>

#include "pc/fatal.h"

namespace pc::detail {
namespace {

// The scheduler whose fibers the calling OS thread hosts (the booting thread's).
thread_local VirtualScheduler* t_host = nullptr;

bool TraceFromEnvironment() {
  const char* value = std::getenv("VORNAK_TRACE_SCHEDULER");
  return value && std::string(value) == "1";
}

}  // namespace

VirtualScheduler::VirtualScheduler(uint64_t generation)
    : Scheduler(generation), trace_(TraceFromEnvironment()) {}

bool VirtualScheduler::ThreadsRunAtOnce() {
  Current();
  Touch();
  return false;
}

void VirtualScheduler::JoinAsMain() {
  // A thread of this generation that already has a record has joined. Otherwise it joins as
  // "main", the host fiber adopts its record, and t_host lets FiberEntry find this scheduler
  // later.
  if (t_current_gen == generation_ && t_current_rec) return;
  JoinForeign("main");
  host_.Adopt(t_current_rec);
  t_host = this;
}

void VirtualScheduler::Admit(MachineLock& lock, ThreadRec* rec) {
  TakeTurnsOnThisThread();
  // With no holder, the caller takes the machine at once and keeps the lock. Otherwise it goes to
  // the end of the ready queue and sleeps on its baton, and returns with the lock released.
  if (!running_.load(std::memory_order_relaxed)) {
    rec->state = ThreadRec::State::Running;
    running_.store(rec, std::memory_order_release);
    return;
  }
  MakeReady(rec);
  lock.unlock();
  rec->baton.Wait();
}

bool VirtualScheduler::Wait(MachineLock& lock, WaitQueue* queue, int64_t deadline) {
  return WaitFor(lock, queue, deadline, true);
}

bool VirtualScheduler::WaitFor(MachineLock& lock, WaitQueue* queue, int64_t deadline, bool relock) {
  Touch();
  ThreadRec* self = t_current_rec;
  // Only the holder may wait, because the wait hands the machine on from itself.
  if (!self || t_current_gen != generation_ || running_.load(std::memory_order_relaxed) != self)
    Fatal("a wait from a thread that does not hold the emulated machine");
  const int64_t now = now_.load(std::memory_order_relaxed);
  // A wait whose deadline has passed is a poll: one small step of time.
  if (deadline <= now) deadline = now + kPollStepMicros;
  self->state = ThreadRec::State::Blocked;
  self->queue = queue;
  if (queue) WaitersOf(*queue).push_back(self);
  self->timed_out = false;
  if (deadline != kForever) {
    self->deadline = deadline;
    self->timer_seq = next_timer_seq_++;
    const TimerKey key{deadline, self->timer_seq, self};
    // timers_ is sorted by (deadline, seq) from highest to lowest, and each new key goes after any
    // equal deadlines. For waits A (50, seq 1) and B (50, seq 2) the order is B, A, so A, the
    // older wait, comes off the back first.
    timers_.insert(std::upper_bound(timers_.begin(), timers_.end(), key, std::greater<>()), key);
    PublishQueues();
  }
  SwitchAway(lock, self, relock);
  // False only when PickNext chose this thread by its timer.
  return !self->timed_out;
}

void VirtualScheduler::Sleep(int64_t deadline) {
  MachineLock lock(mu_);
  // WaitFor is called with relock false and returns without the lock, so each later round locks
  // again; the loop ends once the clock reaches the deadline.
  while (Now() < deadline) {
    if (!lock.owns_lock()) lock.lock();
    WaitFor(lock, nullptr, deadline, false);
  }
}

void VirtualScheduler::SwitchAway(MachineLock& lock, ThreadRec* self, bool relock) {
  ThreadRec* next = PickNext(false);
  // When no thread is ready and this thread's own timer is the earliest, PickNext returns it: time
  // jumps and the thread goes on with no switch, still holding the lock.
  if (next == self) return;
  lock.unlock();
  HandOff(self, next, false);
  if (relock) lock.lock();
}

void VirtualScheduler::HandOff(ThreadRec* self, ThreadRec* next, bool self_ends) {
  // On the host, a fiber switch does the hand-off. A foreign OS thread instead wakes the host for
  // a fiber, or posts an OS thread's baton, then blocks on its own baton unless it ends. With
  // `next` null, nobody is woken.
  if (host_.RunsHere(self)) {
    host_.HandOff(self, next, self_ends);
    return;
  }
  // A foreign OS thread.
  if (next && host_.RunsHere(next))
    host_.Wake(next);
  else if (next)
    next->baton.Post();
  if (!self_ends) self->baton.Wait();
}

void VirtualScheduler::FiberEntry() {
  FiberStarted();
  // The entry takes no arguments, so it finds the scheduler through t_host, which was set on the
  // host thread where every fiber runs.
  VirtualScheduler* self = t_host;
  ThreadRec* rec = t_current_rec;
  self->RunBody(rec);
  self->Exit(rec);
  // Exit hands off with self_ends set, so this fiber is never switched back to.
  Fatal("an ended emulated thread ran again");
}

ThreadRec* VirtualScheduler::PickNext(bool may_idle) {
  ThreadRec* next = nullptr;
  if (!ready_.empty()) {
    next = ready_.front();
    ready_.pop_front();
    PublishQueues();
  } else if (!timers_.empty()) {
    auto [deadline, seq, rec] = timers_.back();
    timers_.pop_back();
    PublishQueues();
    // The clock only moves forward: a deadline already behind now_ leaves it as it is.
    if (deadline > now_.load(std::memory_order_relaxed))
      now_.store(deadline, std::memory_order_relaxed);
    next = rec;
    next->deadline = kForever;
    if (WaitQueue* queue = next->queue) {
      std::erase(WaitersOf(*queue), next);
      next->queue = nullptr;
    }
    next->timed_out = true;
  } else {
    // With nothing ready and no timer, any blocked thread can never wake. A waiting caller
    // (may_idle false) is itself blocked, so it is a deadlock too; only Exit may leave the machine
    // with no holder.
    for (const auto& rec : threads_)
      if (rec->state == ThreadRec::State::Blocked) Deadlock();
    if (!may_idle) Deadlock();
    running_.store(nullptr, std::memory_order_release);
    return nullptr;
  }
  next->state = ThreadRec::State::Running;
  if (trace_ && next != running_.load(std::memory_order_relaxed))
    std::fprintf(stderr, "emulated PC: t=%s thread %u '%s' runs\n",
                 Seconds(now_.load(std::memory_order_relaxed)).c_str(), next->id,
                 next->name.c_str());
  running_.store(next, std::memory_order_release);
  return next;
}

void VirtualScheduler::MakeReady(ThreadRec* rec) {
  rec->state = ThreadRec::State::Ready;
  ready_.push_back(rec);
  PublishQueues();
}

void VirtualScheduler::DropTimer(ThreadRec* rec) {
  if (rec->deadline == kForever) return;
  const TimerKey key{rec->deadline, rec->timer_seq, rec};
  // (deadline, seq) is unique, so lower_bound lands on this thread's key. PickNext sets deadline
  // to kForever when it pops a timer, so a key that is gone is never looked for.
  timers_.erase(std::lower_bound(timers_.begin(), timers_.end(), key, std::greater<>()));
  PublishQueues();
  rec->deadline = kForever;
}

void VirtualScheduler::Notify(WaitQueue& queue, bool all) {
  while (ThreadRec* waiter = TakeFirstWaiter(queue)) {
    // A notified waiter loses its timer, so the timer cannot wake it a second time.
    DropTimer(waiter);
    MakeReady(waiter);
    if (!all) break;
  }
}

void VirtualScheduler::PublishQueues() {
  // These release stores pair with the acquire loads in Poll's lock-free check.
  ready_count_.store(ready_.size(), std::memory_order_release);
  first_deadline_.store(timers_.empty() ? kForever : std::get<0>(timers_.back()),
                        std::memory_order_release);
}

void VirtualScheduler::Poll() {
  Touch();
  // Programs poll all the time, and mostly nobody else could run before the step ends:
  // then the wait would only move the clock on and hand the machine back to the caller.
  // Only the thread that holds the machine changes the timers; a thread that joins
  // meanwhile is as if it had come just after this poll.
  ThreadRec* self = t_current_rec;
  if (self && t_current_gen == generation_ && running_.load(std::memory_order_relaxed) == self) {
    const int64_t deadline = now_.load(std::memory_order_relaxed) + kPollStepMicros;
    // With now 100, nothing ready and the earliest deadline after 100 + step, the clock moves to
    // 100 + step and the caller keeps the machine, with no lock and no switch. A deadline exactly
    // at 100 + step takes the slow path: the caller's own timer gets a later seq, so the other
    // thread runs first.
    if (ready_count_.load(std::memory_order_acquire) == 0 &&
        first_deadline_.load(std::memory_order_acquire) > deadline) {
      now_.store(deadline, std::memory_order_relaxed);
      return;
    }
  }
  MachineLock lock(mu_);
  WaitFor(lock, nullptr, now_.load(std::memory_order_relaxed) + kPollStepMicros, false);
}

void VirtualScheduler::Start(ThreadRec* rec, bool suspended) {
  // The fiber starts at FiberEntry on its first switch. A suspended thread stays off the ready
  // queue until Resume.
  rec->fiber = std::make_unique<FiberStack>(rec->context, &VirtualScheduler::FiberEntry);
  if (suspended)
    rec->state = ThreadRec::State::Suspended;
  else
    MakeReady(rec);
}

void VirtualScheduler::Resume(ThreadRec& rec) {
  Touch();
  MachineLock lock(mu_);
  // Resuming a thread that is not suspended does nothing.
  if (rec.state == ThreadRec::State::Suspended) MakeReady(&rec);
}

void VirtualScheduler::Exit(ThreadRec* rec) {
  MachineLock lock(mu_);
  EndLocked(rec);
  // may_idle is true, so the last thread to end leaves the machine with no holder rather than
  // reporting a deadlock.
  ThreadRec* next = PickNext(true);
  lock.unlock();
  HandOff(rec, next, true);
}

void VirtualScheduler::Deadlock() {
  std::string text = "deadlock at t=" + Seconds(now_.load()) +
                     ": every emulated thread waits and none has a deadline";
  for (const auto& rec : threads_) text += "\n  " + Describe(*rec);
  Fatal(text);
}

}  // namespace pc::detail
