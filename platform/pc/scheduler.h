// The scheduler behind the clock, the waits and the threads (internal to the emulated PC).
//
// Virtual mode passes a baton: exactly one emulated thread runs. Threads created here run
// as fibers on the OS thread that booted the machine (the host, normally the program's main
// thread), so a hand-off among them and the host is a switch of stacks. Other threads that
// join on their own stay OS threads and wait on a semaphore for their turn; while one of
// them runs, the host thread waits to serve its fibers again. A thread
// that waits hands the baton to the first ready thread (FIFO in the order they became ready); when
// none is ready, time jumps to the earliest deadline (ties in the order the waits began) and that
// thread runs. No ready thread and no deadline is a deadlock and aborts with a list of
// every thread and what it waits for.
//
// Real mode uses the wall clock, the machine mutex and condition variables.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pc/baton.h"
#include "pc/clock.h"
#include "pc/fiber.h"
#include "pc/thread_local_value.h"
#include "pc/wait.h"

namespace pc::detail {

struct ThreadRec;

// The calling thread's record in the machine of generation t_current_gen, set at every
// hand-off. Read by every platform call; this library is linked with the program, never
// loaded later, so its thread locals sit in the static block and are reached without a call.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local ThreadRec* t_current_rec;

// A timed wait: its deadline, then the order the waits began, then the thread.
using TimerKey = std::tuple<int64_t, uint64_t, ThreadRec*>;
using TimerSet = std::set<TimerKey>;

struct ThreadRec {
  enum class State { Suspended, Ready, Running, Blocked, Ended };

  ThreadRec(uint64_t generation, uint32_t id, std::string name)
      : generation(generation),
        id(id),
        name(std::move(name)),
        ended("end of thread '" + this->name + "'"),
        resumed("resume of thread '" + this->name + "'") {}

  const uint64_t generation;  // of the machine it belongs to
  const uint32_t id;
  const std::string name;
  bool foreign = false;    // joined on first touch instead of being created here
  bool discarded = false;  // created suspended and dropped before it ever ran
  State state = State::Ready;
  Baton baton;                        // OS threads (foreign ones) wait for their turn here
  std::unique_ptr<FiberStack> fiber;  // virtual mode: threads created here are fibers
  FiberContext context;
  LocalSlots locals;           // pc::ThreadLocal values, by key
  WaitQueue* queue = nullptr;  // what it waits on (nullptr: a sleep)
  int64_t deadline = kForever;
  uint64_t timer_seq = 0;
  TimerSet::node_type spare_timer;  // the node of its last timed wait, for its next one
  bool timed_out = false;
  std::function<void()> body;
  std::thread os;  // real mode
  WaitQueue ended;
  WaitQueue resumed;
};

class Scheduler {
 public:
  Scheduler(ClockMode mode, uint64_t generation);
  ~Scheduler();

  ClockMode mode() const { return mode_; }
  uint64_t generation() const { return generation_; }
  std::mutex& mutex() { return mu_; }
  int64_t Now() const {
    if (mode_ == ClockMode::Virtual) return now_.load(std::memory_order_relaxed);
    return RealNow();
  }

  // The calling thread's record; a thread new to this machine joins it (in virtual mode it
  // waits for its turn). The first thread to join is named `main_name`.
  ThreadRec* Current() {
    if (t_current_gen == generation_ && t_current_rec) [[likely]]
      return t_current_rec;
    return JoinForeign("");
  }
  void JoinAsMain();

  bool Wait(MachineLock& lock, WaitQueue* queue, int64_t deadline);
  void Notify(WaitQueue& queue, bool all);
  void Poll();

  std::shared_ptr<ThreadRec> Spawn(std::string name, std::function<void()> body, bool suspended);
  void Resume(ThreadRec& rec);
  // Ends a suspended thread that never ran, without running its body.
  void Discard(ThreadRec& rec);
  bool Join(ThreadRec& rec, int64_t deadline);
  bool Alive(uint32_t id);
  bool AliveLocked(uint32_t id);  // with the lock held

  // Threads other than the caller that have not ended, one description per line.
  std::string DescribeLive(const ThreadRec* except);
  std::vector<std::shared_ptr<ThreadRec>> Threads();
  // Joins the OS threads of every thread that ended (at shutdown, without the lock).
  void ReapOsThreads();

  // Misuse detection: platform calls bump the activity counter.
  // Only a change is looked for, so a count lost to a race does no harm and no locked
  // add is needed.
  void Touch() {
    activity_.store(activity_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  uint64_t Activity() const { return activity_.load(std::memory_order_relaxed); }
  // The thread that holds the baton (virtual mode), nullptr when none does.
  const ThreadRec* Running() const { return running_.load(std::memory_order_acquire); }

  // Called when a thread leaves the emulated world.
  void Exit(ThreadRec* rec);
  // Frees the stack of a fiber that has ended.
  void ReleaseFiber(ThreadRec& rec);

 private:
  int64_t RealNow() const;
  ThreadRec* JoinForeign(const std::string& name);
  std::shared_ptr<ThreadRec> NewRecLocked(std::string name);
  void RunThread(ThreadRec* rec);
  void RunBody(ThreadRec* rec);
  // Gives the machine from `self` to `next` (nullptr: nobody can run). Returns when `self`
  // runs again, or at once when `self_ends`.
  void HandOff(ThreadRec* self, ThreadRec* next, bool self_ends);
  // On the host thread: waits while an OS thread runs and runs the fibers it is asked to,
  // until the host's own thread is to run.
  void ServeAsHost();
  [[noreturn]] static void FiberEntry();
  void SwitchAway(MachineLock& lock, ThreadRec* self);
  // Picks the next thread to run and marks it running; nullptr only when `may_idle` and no
  // thread could ever run again.
  ThreadRec* PickNext(bool may_idle);
  void MakeReady(ThreadRec* rec);
  // After every change of ready_ or timers_: what a poll looks at without the lock.
  void PublishQueues();
  void DropTimer(ThreadRec* rec);
  [[noreturn]] void Deadlock();
  std::string Describe(const ThreadRec& rec) const;

  const ClockMode mode_;
  const uint64_t generation_;
  const bool trace_;  // VORNAK_TRACE_SCHEDULER=1: every hand-off on stderr
  const std::chrono::steady_clock::time_point boot_steady_;
  std::mutex mu_;
  std::atomic<int64_t> now_{0};  // virtual time
  std::atomic<uint64_t> activity_{0};
  std::atomic<ThreadRec*> running_{nullptr};
  uint32_t next_id_ = 1;
  uint64_t next_timer_seq_ = 0;
  std::vector<std::shared_ptr<ThreadRec>> threads_;  // every thread of this machine, by id
  std::deque<ThreadRec*> ready_;
  TimerSet timers_;
  std::atomic<size_t> ready_count_{0};
  std::atomic<int64_t> first_deadline_{kForever};

  // The host: the booting thread, whose OS thread runs the fibers. host_next_ (whom the host
  // thread is to run) is set by another OS thread before it posts host_baton_; host_duty_
  // and host_post_ (the OS thread to wake) are set on the host thread by a fiber before it
  // switches to the host's stack to have it wait while others run.
  ThreadRec* host_ = nullptr;
  Baton host_baton_;
  ThreadRec* host_next_ = nullptr;
  ThreadRec* host_post_ = nullptr;
  bool host_duty_ = false;
};

}  // namespace pc::detail
