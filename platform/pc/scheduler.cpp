/*
 * Holds the scheduler code shared by the virtual and wall-clock schedulers, which ForClock chooses
 * between by clock mode. Each emulated thread has a ThreadRec in threads_, made under the machine
 * lock by NewRecLocked. Thread-locals record which record and which generation the current OS
 * thread belongs to, so a record left from an earlier machine is not taken for one of the current
 * machine. The last scheduler built is recorded with its generation, so a thread that joined on
 * its own can leave it when its OS thread ends.
 */
#include "pc/scheduler.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <utility>

#include "pc/fatal.h"
#include "pc/virtual_scheduler.h"
#include "pc/wall_clock_scheduler.h"

namespace pc::detail {

// constinit thread-locals need no dynamic initialization, and the initial-exec model reaches them
// at a fixed offset from the thread pointer.
[[gnu::tls_model("initial-exec")]] constinit thread_local ThreadRec* t_current_rec = nullptr;
[[gnu::tls_model("initial-exec")]] constinit thread_local uint64_t t_current_gen = 0;
[[gnu::tls_model("initial-exec")]] constinit thread_local LocalSlots* t_current_slots = nullptr;
[[gnu::tls_model("initial-exec")]] constinit thread_local std::atomic<uint64_t>* t_turns_activity =
    nullptr;

namespace {

// The live scheduler, for threads that leave the emulated world when their OS thread ends.
std::mutex g_live_mu;
// Set by each scheduler's constructor and cleared by its destructor only while it is still this
// one, always under g_live_mu.
Scheduler* g_live = nullptr;
uint64_t g_live_gen = 0;

// A thread that joined on its own (not the machine's main thread) leaves the emulated
// world when its OS thread ends, so that it does not keep the machine forever.
struct ForeignLeave {
  ~ForeignLeave() {
    std::lock_guard<std::mutex> guard(g_live_mu);
    // Leaves only when the thread's record belongs to the live scheduler's generation, so a thread
    // that outlives its machine does nothing.
    if (g_live && t_current_rec && t_current_gen == g_live_gen) g_live->Exit(t_current_rec);
  }
};
thread_local ForeignLeave* t_leave = nullptr;

}  // namespace

std::unique_ptr<Scheduler> Scheduler::ForClock(ClockMode mode, uint64_t generation) {
  if (mode == ClockMode::Virtual) return std::make_unique<VirtualScheduler>(generation);
  return std::make_unique<WallClockScheduler>(generation);
}

Scheduler::Scheduler(uint64_t generation) : generation_(generation) {
  std::lock_guard<std::mutex> guard(g_live_mu);
  g_live = this;
  g_live_gen = generation;
}

Scheduler::~Scheduler() {
  std::lock_guard<std::mutex> guard(g_live_mu);
  if (g_live == this) g_live = nullptr;
}

// Example: 1500000 gives "1.500000 s".
std::string Scheduler::Seconds(int64_t micros) {
  char text[48];
  std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64 " s", micros / 1000000,
                micros % 1000000);
  return text;
}

void Scheduler::JoinAsMain() {
  // A thread already joined to this generation keeps its record.
  if (t_current_gen == generation_ && t_current_rec) return;
  JoinForeign("main");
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
  t_turns_activity = nullptr;  // until the clock says its threads take turns
  // Only threads other than main get a ForeignLeave, once per OS thread; the function-local
  // thread_local is built on first use and destroyed as the thread ends, which runs the leave.
  if (name != "main" && !t_leave) {
    static thread_local ForeignLeave leave;
    t_leave = &leave;
  }
  Admit(lock, rec.get());
  return rec.get();
}

std::shared_ptr<ThreadRec> Scheduler::Spawn(std::string name, std::function<void()> body,
                                            bool suspended) {
  Current();
  Touch();
  MachineLock lock(mu_);
  auto rec = NewRecLocked(std::move(name));
  rec->body = std::move(body);
  Start(rec.get(), suspended);
  return rec;
}

void Scheduler::RunBody(ThreadRec* rec) {
  // A discarded thread, resumed only so that it can end, never runs its body.
  if (!rec->discarded) {
    // The body is destroyed here, while this thread still holds the machine.
    std::function<void()> body = std::move(rec->body);
    rec->body = nullptr;
    try {
      // An exception that escapes a body goes to Fatal with the thread's name; it is not passed
      // back to the thread's creator.
      body();
    } catch (const std::exception& e) {
      Fatal("emulated thread '" + rec->name + "' ended with an exception: " + e.what());
    } catch (...) {
      Fatal("emulated thread '" + rec->name + "' ended with an exception");
    }
  }
}

ThreadRec* Scheduler::TakeFirstWaiter(WaitQueue& queue) {
  std::vector<ThreadRec*>& waiters = WaitersOf(queue);
  // Waiters are served in arrival order; clearing queue marks the taken thread as no longer
  // waiting, which Describe reads.
  if (waiters.empty()) return nullptr;
  ThreadRec* waiter = waiters.front();
  waiters.erase(waiters.begin());
  waiter->queue = nullptr;
  return waiter;
}

void Scheduler::EndLocked(ThreadRec* rec) {
  // The state is set before the notification, so a woken Join sees Ended.
  rec->state = ThreadRec::State::Ended;
  Notify(rec->ended, true);
}

void Scheduler::Discard(ThreadRec& rec) {
  {
    MachineLock lock(mu_);
    // Only a thread never resumed can be discarded; in any other state this does nothing. Resume
    // is called after the lock is released.
    if (rec.state != ThreadRec::State::Suspended) return;
    rec.discarded = true;
  }
  Resume(rec);
}

bool Scheduler::Join(ThreadRec& rec, int64_t deadline) {
  ThreadRec* self = Current();
  // A thread waiting for its own end could never wake, so this is fatal.
  if (self == &rec) Fatal("emulated thread '" + rec.name + "' waits for its own end");
  MachineLock lock(mu_);
  while (rec.state != ThreadRec::State::Ended) {
    // Waking does not prove the end, so the state is tested again; when Wait returns false at the
    // deadline, the state alone decides the result.
    if (!Wait(lock, &rec.ended, deadline)) return rec.state == ThreadRec::State::Ended;
  }
  return true;
}

bool Scheduler::Alive(uint32_t id) {
  MachineLock lock(mu_);
  return AliveLocked(id);
}

bool Scheduler::AliveLocked(uint32_t id) {
  // Ids of 0 and ids not yet handed out are rejected before threads_ is indexed at id - 1.
  if (id == 0 || id >= next_id_) return false;
  return threads_[id - 1]->state != ThreadRec::State::Ended;
}

void Scheduler::ReleaseFiber(ThreadRec& rec) {
  std::unique_ptr<FiberStack> stack;
  {
    MachineLock lock(mu_);
    // Only an ended thread gives up its stack; the stack is destroyed after the lock is released,
    // when `stack` leaves scope.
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
  // A blocked thread with no queue is sleeping; its deadline is shown unless it is kForever.
  line += rec.queue ? "waits for " + rec.queue->What() : std::string("sleeps");
  if (rec.deadline != kForever) line += " until t=" + Seconds(rec.deadline);
  return line;
}

std::string Scheduler::DescribeLive(const ThreadRec* except) {
  MachineLock lock(mu_);
  std::string text;
  for (const auto& rec : threads_) {
    // Each live thread except `except` gets its own line, indented by two spaces.
    if (rec.get() == except || rec->state == ThreadRec::State::Ended) continue;
    text += "\n  " + Describe(*rec);
  }
  return text;
}

std::vector<std::shared_ptr<ThreadRec>> Scheduler::Threads() {
  MachineLock lock(mu_);
  // Returns a copy, so the caller can walk it without the lock; the shared_ptrs keep each record
  // alive.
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
  // The joins run after the lock is released, so waiting for an OS thread never holds the machine
  // lock.
  for (auto& os : ended) os.join();
}

}  // namespace pc::detail
