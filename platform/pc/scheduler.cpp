#include "pc/scheduler.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "pc/fatal.h"

namespace pc::detail {

[[gnu::tls_model("initial-exec")]] constinit thread_local ThreadRec* t_current_rec = nullptr;
[[gnu::tls_model("initial-exec")]] constinit thread_local uint64_t t_current_gen = 0;
[[gnu::tls_model("initial-exec")]] constinit thread_local LocalSlots* t_current_slots = nullptr;

namespace {

// Every hand-off names the thread that runs on this OS thread from now on.
void SetCurrent(ThreadRec* rec) {
  t_current_rec = rec;
  t_current_slots = rec ? &rec->locals : nullptr;
}

}  // namespace

namespace {

// The live scheduler, for threads that leave the emulated world when their OS thread ends.
std::mutex g_live_mu;
Scheduler* g_live = nullptr;
uint64_t g_live_gen = 0;

// A thread that joined on its own (not the machine's main thread) leaves the emulated
// world when its OS thread ends, so that it does not keep the baton forever.
struct ForeignLeave {
  ~ForeignLeave() {
    std::lock_guard<std::mutex> guard(g_live_mu);
    if (g_live && t_current_rec && t_current_gen == g_live_gen) g_live->Exit(t_current_rec);
  }
};
thread_local ForeignLeave* t_leave = nullptr;

// The scheduler whose fibers the calling OS thread hosts (the booting thread's).
thread_local Scheduler* t_host = nullptr;

std::string Seconds(int64_t micros) {
  char text[48];
  std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64 " s", micros / 1000000,
                micros % 1000000);
  return text;
}

}  // namespace

Scheduler::Scheduler(ClockMode mode, uint64_t generation)
    : mode_(mode),
      generation_(generation),
      trace_(std::getenv("VORNAK_TRACE_SCHEDULER") &&
             std::string(std::getenv("VORNAK_TRACE_SCHEDULER")) == "1"),
      boot_steady_(std::chrono::steady_clock::now()) {
  std::lock_guard<std::mutex> guard(g_live_mu);
  g_live = this;
  g_live_gen = generation;
}

Scheduler::~Scheduler() {
  std::lock_guard<std::mutex> guard(g_live_mu);
  if (g_live == this) g_live = nullptr;
}

int64_t Scheduler::RealNow() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               boot_steady_)
      .count();
}

void Scheduler::JoinAsMain() {
  if (t_current_gen == generation_ && t_current_rec) return;
  ThreadRec* rec = JoinForeign("main");
  if (mode_ == ClockMode::Virtual) {
    host_ = rec;
    t_host = this;
    InitHostContext(rec->context);
  }
}

std::shared_ptr<ThreadRec> Scheduler::NewRecLocked(std::string name) {
  uint32_t id = next_id_++;
  if (name.empty()) name = "thread " + std::to_string(id);
  auto rec = std::make_shared<ThreadRec>(generation_, id, std::move(name));
  threads_.push_back(rec);
  return rec;
}

ThreadRec* Scheduler::JoinForeign(const std::string& name) {
  MachineLock lock(mu_);
  auto rec = NewRecLocked(name);
  rec->foreign = true;
  SetCurrent(rec.get());
  t_current_gen = generation_;
  if (name != "main" && !t_leave) {
    static thread_local ForeignLeave leave;
    t_leave = &leave;
  }
  if (mode_ == ClockMode::Real) {
    rec->state = ThreadRec::State::Running;
    return rec.get();
  }
  if (!running_.load(std::memory_order_relaxed)) {
    rec->state = ThreadRec::State::Running;
    running_.store(rec.get(), std::memory_order_release);
    return rec.get();
  }
  MakeReady(rec.get());
  lock.unlock();
  rec->baton.Wait();
  return rec.get();
}

bool Scheduler::Wait(MachineLock& lock, WaitQueue* queue, int64_t deadline) {
  Touch();
  if (mode_ == ClockMode::Real) {
    if (!queue) {
      lock.unlock();
      if (deadline != kForever)
        std::this_thread::sleep_until(boot_steady_ + std::chrono::microseconds(deadline));
      lock.lock();
      return false;
    }
    if (deadline == kForever) {
      queue->cv_.wait(lock);
      return true;
    }
    return queue->cv_.wait_until(lock, boot_steady_ + std::chrono::microseconds(deadline)) ==
           std::cv_status::no_timeout;
  }

  ThreadRec* self = t_current_rec;
  if (!self || t_current_gen != generation_ || running_.load(std::memory_order_relaxed) != self)
    Fatal("a wait from a thread that does not hold the emulated machine");
  const int64_t now = now_.load(std::memory_order_relaxed);
  // A wait whose deadline has passed is a poll: one small step of time.
  if (deadline <= now) deadline = now + kPollStepMicros;
  self->state = ThreadRec::State::Blocked;
  self->queue = queue;
  if (queue) queue->waiters_.push_back(self);
  self->timed_out = false;
  if (deadline != kForever) {
    self->deadline = deadline;
    self->timer_seq = next_timer_seq_++;
    // A thread's timer node is used again and again: no allocation per wait.
    if (self->spare_timer.empty()) {
      timers_.insert({deadline, self->timer_seq, self});
    } else {
      self->spare_timer.value() = {deadline, self->timer_seq, self};
      timers_.insert(std::move(self->spare_timer));
    }
    PublishQueues();
  }
  SwitchAway(lock, self);
  return !self->timed_out;
}

void Scheduler::SwitchAway(MachineLock& lock, ThreadRec* self) {
  ThreadRec* next = PickNext(false);
  if (next == self) return;
  lock.unlock();
  HandOff(self, next, false);
  lock.lock();
}

void Scheduler::HandOff(ThreadRec* self, ThreadRec* next, bool self_ends) {
  if (self->fiber) {
    if (next && next->fiber) {
      SetCurrent(next);
      SwitchFiber(self->context, next->context, self_ends);
      return;  // whoever switched back to this fiber set t_current_rec to it
    }
    // To the host's stack: the host runs next, or it waits there while others run.
    host_duty_ = next != host_;
    host_post_ = host_duty_ ? next : nullptr;
    SetCurrent(host_);
    SwitchFiber(self->context, host_->context, self_ends);
    return;
  }
  if (self == host_) {
    if (next && next->fiber) {
      SetCurrent(next);
      SwitchFiber(host_->context, next->context);
    } else {
      host_duty_ = true;
      host_post_ = next;
    }
    ServeAsHost();
    return;
  }
  if (next && (next->fiber || next == host_)) {
    host_next_ = next;
    host_baton_.Post();
  } else if (next) {
    next->baton.Post();
  }
  if (!self_ends) self->baton.Wait();
}

void Scheduler::ServeAsHost() {
  while (host_duty_) {
    host_duty_ = false;
    if (ThreadRec* post = std::exchange(host_post_, nullptr)) post->baton.Post();
    host_baton_.Wait();
    ThreadRec* next = host_next_;
    if (next == host_) break;
    SetCurrent(next);
    SwitchFiber(host_->context, next->context);
  }
  SetCurrent(host_);
}

void Scheduler::FiberEntry() {
  FiberStarted();
  Scheduler* self = t_host;
  ThreadRec* rec = t_current_rec;
  self->RunBody(rec);
  self->Exit(rec);
  Fatal("an ended emulated thread ran again");
}

ThreadRec* Scheduler::PickNext(bool may_idle) {
  ThreadRec* next = nullptr;
  if (!ready_.empty()) {
    next = ready_.front();
    ready_.pop_front();
    PublishQueues();
  } else if (!timers_.empty()) {
    TimerSet::node_type node = timers_.extract(timers_.begin());
    auto [deadline, seq, rec] = node.value();
    rec->spare_timer = std::move(node);
    PublishQueues();
    if (deadline > now_.load(std::memory_order_relaxed))
      now_.store(deadline, std::memory_order_relaxed);
    next = rec;
    next->deadline = kForever;
    if (WaitQueue* queue = next->queue) {
      std::erase(queue->waiters_, next);
      next->queue = nullptr;
    }
    next->timed_out = true;
  } else {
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

void Scheduler::MakeReady(ThreadRec* rec) {
  rec->state = ThreadRec::State::Ready;
  ready_.push_back(rec);
  PublishQueues();
}

void Scheduler::DropTimer(ThreadRec* rec) {
  if (rec->deadline == kForever) return;
  rec->spare_timer = timers_.extract({rec->deadline, rec->timer_seq, rec});
  PublishQueues();
  rec->deadline = kForever;
}

void Scheduler::Notify(WaitQueue& queue, bool all) {
  if (mode_ == ClockMode::Real) {
    if (all)
      queue.cv_.notify_all();
    else
      queue.cv_.notify_one();
    return;
  }
  while (!queue.waiters_.empty()) {
    ThreadRec* waiter = queue.waiters_.front();
    queue.waiters_.erase(queue.waiters_.begin());
    waiter->queue = nullptr;
    DropTimer(waiter);
    MakeReady(waiter);
    if (!all) break;
  }
}

void Scheduler::PublishQueues() {
  ready_count_.store(ready_.size(), std::memory_order_release);
  first_deadline_.store(timers_.empty() ? kForever : std::get<0>(*timers_.begin()),
                        std::memory_order_release);
}

void Scheduler::Poll() {
  Touch();
  if (mode_ == ClockMode::Real) return;
  // Programs poll all the time, and mostly nobody else could run before the step ends:
  // then the wait would only move the clock on and hand the machine back to the caller.
  // Only the thread that holds the machine changes the timers; a thread that joins
  // meanwhile is as if it had come just after this poll.
  ThreadRec* self = t_current_rec;
  if (self && t_current_gen == generation_ && running_.load(std::memory_order_relaxed) == self) {
    const int64_t deadline = now_.load(std::memory_order_relaxed) + kPollStepMicros;
    if (ready_count_.load(std::memory_order_acquire) == 0 &&
        first_deadline_.load(std::memory_order_acquire) > deadline) {
      now_.store(deadline, std::memory_order_relaxed);
      return;
    }
  }
  MachineLock lock(mu_);
  Wait(lock, nullptr, now_.load(std::memory_order_relaxed) + kPollStepMicros);
}

std::shared_ptr<ThreadRec> Scheduler::Spawn(std::string name, std::function<void()> body,
                                            bool suspended) {
  Current();
  Touch();
  MachineLock lock(mu_);
  auto rec = NewRecLocked(std::move(name));
  rec->body = std::move(body);
  if (mode_ == ClockMode::Virtual) {
    rec->fiber = std::make_unique<FiberStack>(rec->context, &Scheduler::FiberEntry);
    if (suspended)
      rec->state = ThreadRec::State::Suspended;
    else
      MakeReady(rec.get());
    return rec;
  }
  rec->state = suspended ? ThreadRec::State::Suspended : ThreadRec::State::Running;
  rec->os = std::thread([this, r = rec.get()] { RunThread(r); });
  return rec;
}

// Real mode: an OS thread per emulated thread.
void Scheduler::RunThread(ThreadRec* rec) {
  SetCurrent(rec);
  t_current_gen = generation_;
  {
    MachineLock lock(mu_);
    while (rec->state == ThreadRec::State::Suspended) Wait(lock, &rec->resumed, kForever);
  }
  RunBody(rec);
  Exit(rec);
}

void Scheduler::RunBody(ThreadRec* rec) {
  if (!rec->discarded) {
    // The body is destroyed here, while this thread still holds the machine.
    std::function<void()> body = std::move(rec->body);
    rec->body = nullptr;
    try {
      body();
    } catch (const std::exception& e) {
      Fatal("emulated thread '" + rec->name + "' ended with an exception: " + e.what());
    } catch (...) {
      Fatal("emulated thread '" + rec->name + "' ended with an exception");
    }
  }
}

void Scheduler::Resume(ThreadRec& rec) {
  Touch();
  MachineLock lock(mu_);
  if (rec.state != ThreadRec::State::Suspended) return;
  if (mode_ == ClockMode::Virtual) {
    MakeReady(&rec);
  } else {
    rec.state = ThreadRec::State::Running;
    Notify(rec.resumed, true);
  }
}

void Scheduler::Discard(ThreadRec& rec) {
  {
    MachineLock lock(mu_);
    if (rec.state != ThreadRec::State::Suspended) return;
    rec.discarded = true;
  }
  Resume(rec);
}

bool Scheduler::Join(ThreadRec& rec, int64_t deadline) {
  ThreadRec* self = Current();
  if (self == &rec) Fatal("emulated thread '" + rec.name + "' waits for its own end");
  MachineLock lock(mu_);
  while (rec.state != ThreadRec::State::Ended) {
    if (!Wait(lock, &rec.ended, deadline)) return rec.state == ThreadRec::State::Ended;
  }
  return true;
}

bool Scheduler::Alive(uint32_t id) {
  MachineLock lock(mu_);
  return AliveLocked(id);
}

bool Scheduler::AliveLocked(uint32_t id) {
  if (id == 0 || id >= next_id_) return false;
  return threads_[id - 1]->state != ThreadRec::State::Ended;
}

void Scheduler::Exit(ThreadRec* rec) {
  MachineLock lock(mu_);
  rec->state = ThreadRec::State::Ended;
  Notify(rec->ended, true);
  if (mode_ == ClockMode::Real) return;
  ThreadRec* next = PickNext(true);
  lock.unlock();
  HandOff(rec, next, true);
}

void Scheduler::ReleaseFiber(ThreadRec& rec) {
  std::unique_ptr<FiberStack> stack;
  {
    MachineLock lock(mu_);
    if (rec.state != ThreadRec::State::Ended) return;
    stack = std::move(rec.fiber);
  }
}

std::string Scheduler::Describe(const ThreadRec& rec) const {
  std::string line = "thread " + std::to_string(rec.id) + " '" + rec.name + "': ";
  switch (rec.state) {
    case ThreadRec::State::Suspended:
      return line + "created suspended, never resumed";
    case ThreadRec::State::Ready:
      return line + "ready to run";
    case ThreadRec::State::Running:
      return line + "running";
    case ThreadRec::State::Ended:
      return line + "ended";
    case ThreadRec::State::Blocked:
      break;
  }
  line += rec.queue ? "waits for " + rec.queue->What() : std::string("sleeps");
  if (rec.deadline != kForever) line += " until t=" + Seconds(rec.deadline);
  return line;
}

void Scheduler::Deadlock() {
  std::string text = "deadlock at t=" + Seconds(now_.load()) +
                     ": every emulated thread waits and none has a deadline";
  for (const auto& rec : threads_) text += "\n  " + Describe(*rec);
  Fatal(text);
}

std::string Scheduler::DescribeLive(const ThreadRec* except) {
  MachineLock lock(mu_);
  std::string text;
  for (const auto& rec : threads_) {
    if (rec.get() == except || rec->state == ThreadRec::State::Ended) continue;
    text += "\n  " + Describe(*rec);
  }
  return text;
}

std::vector<std::shared_ptr<ThreadRec>> Scheduler::Threads() {
  MachineLock lock(mu_);
  return threads_;
}

void Scheduler::ReapOsThreads() {
  std::vector<std::thread> ended;
  {
    MachineLock lock(mu_);
    for (auto& rec : threads_)
      if (rec->state == ThreadRec::State::Ended && rec->os.joinable())
        ended.push_back(std::move(rec->os));
  }
  for (auto& os : ended) os.join();
}

}  // namespace pc::detail
