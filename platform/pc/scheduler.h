// The scheduler behind the clock, the waits and the threads (internal to the emulated PC).
// There is one for each clock: the virtual clock's (virtual_scheduler.h), where exactly one
// emulated thread runs and time jumps to the next deadline, and the wall clock's
// (wall_clock_scheduler.h), where every emulated thread is an OS thread of its own. What
// stands in for the hardware asks the scheduler how to time its work (TimerSlack and the
// like) and never which clock runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pc/baton.h"
#include "pc/clock.h"
#include "pc/fiber.h"
#include "pc/stand_in_guard.h"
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
  Baton woken;                        // wall clock: posted by the notify that ends its wait
  std::unique_ptr<FiberStack> fiber;  // virtual clock: threads created here are fibers
  FiberContext context;
  LocalSlots locals;           // pc::ThreadLocal values, by key
  WaitQueue* queue = nullptr;  // what it waits on (nullptr: a sleep)
  int64_t deadline = kForever;
  uint64_t timer_seq = 0;
  bool timed_out = false;
  std::function<void()> body;
  std::thread os;  // wall clock
  WaitQueue ended;
  WaitQueue resumed;
};

// Every hand-off names the thread that runs on this OS thread from now on.
inline void SetCurrent(ThreadRec* rec) {
  t_current_rec = rec;
  t_current_slots = rec ? &rec->locals : nullptr;
}

class Scheduler {
 public:
  // The scheduler of the given clock.
  static std::unique_ptr<Scheduler> ForClock(ClockMode mode, uint64_t generation);
  virtual ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  virtual ClockMode mode() const = 0;
  uint64_t generation() const { return generation_; }
  std::mutex& mutex() { return mu_; }
  // Emulated microseconds since boot.
  virtual int64_t Now() const = 0;

  // How the stand-ins time their work on this clock.
  // How late a wake-up that nobody waits for to the microsecond may come: a device's idle
  // look-around, a batch of window messages. 0: every wake-up is exact.
  virtual int64_t TimerSlack() const = 0;
  // `deadline` moved on to the machine's next timer tick (a multiple of TimerSlack since
  // boot, where the card's fields fall too), so that the wake-ups due around one instant
  // come due together; unchanged on a clock without slack.
  int64_t OnTick(int64_t deadline) const {
    const int64_t tick = TimerSlack();
    if (tick == 0 || deadline <= 0 || deadline > kForever - tick) return deadline;
    return (deadline + tick - 1) / tick * tick;
  }
  // Whether work an interrupt queues for later is better run by the interrupted thread once
  // the interrupt is served than by waking the thread that serves such work.
  virtual bool RunsDeferredWorkInline() const = 0;
  // Whether emulated time keeps pace with the host's: only then can real windows or a live
  // signal be served.
  virtual bool KeepsPaceWithHost() const = 0;
  // Whether threads truly run at once, so that state they share needs a lock; on a clock
  // where they do not, the caller joins the machine and the call counts as a platform call.
  virtual bool ThreadsRunAtOnce() = 0;

  // The calling thread's record; a thread new to this machine joins it (on the virtual
  // clock it waits for its turn). The first thread to join is named `main_name`.
  ThreadRec* Current() {
    if (t_current_gen == generation_ && t_current_rec) [[likely]]
      return t_current_rec;
    return JoinForeign("");
  }
  virtual void JoinAsMain();

  virtual bool Wait(MachineLock& lock, WaitQueue* queue, int64_t deadline) = 0;
  virtual void Notify(WaitQueue& queue, bool all) = 0;
  // Sleeps until `deadline` without holding the lock.
  virtual void Sleep(int64_t deadline) = 0;
  virtual void Poll() = 0;

  std::shared_ptr<ThreadRec> Spawn(std::string name, std::function<void()> body, bool suspended);
  virtual void Resume(ThreadRec& rec) = 0;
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
  // The thread that holds the machine, nullptr when none does or all may run at once.
  virtual const ThreadRec* Running() const { return nullptr; }

  // Called when a thread leaves the emulated world.
  virtual void Exit(ThreadRec* rec) = 0;
  // Frees the stack of a fiber that has ended.
  void ReleaseFiber(ThreadRec& rec);

 protected:
  explicit Scheduler(uint64_t generation);

  // A thread new to the machine, with the lock held: it becomes the running one or waits
  // for its turn (which may unlock `lock`).
  virtual void Admit(MachineLock& lock, ThreadRec* rec) = 0;
  // A thread just made (with the lock held), to run or to stay suspended.
  virtual void Start(ThreadRec* rec, bool suspended) = 0;
  ThreadRec* JoinForeign(const std::string& name);
  void RunBody(ThreadRec* rec);
  // Marks `rec` ended and wakes those that join it (with the lock held).
  void EndLocked(ThreadRec* rec);
  std::string Describe(const ThreadRec& rec) const;
  // On a clock whose threads take turns, as the calling thread joins: its guards count
  // its platform calls here without asking the scheduler (pc/stand_in_guard.h).
  void TakeTurnsOnThisThread() { t_turns_activity = &activity_; }
  static std::string Seconds(int64_t micros);
  static std::vector<ThreadRec*>& WaitersOf(WaitQueue& queue) { return queue.waiters_; }
  // Takes the first waiter off `queue`; nullptr when none waits.
  static ThreadRec* TakeFirstWaiter(WaitQueue& queue);

  const uint64_t generation_;
  std::mutex mu_;
  std::vector<std::shared_ptr<ThreadRec>> threads_;  // every thread of this machine, by id

 private:
  std::shared_ptr<ThreadRec> NewRecLocked(std::string name);

  std::atomic<uint64_t> activity_{0};
  uint32_t next_id_ = 1;
};

}  // namespace pc::detail
