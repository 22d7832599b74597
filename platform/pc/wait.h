// The one wait primitive of the emulated world. Events, message queues, thread joins, the
// kernel's waits and timers are all built on WaitQueue, under the machine lock, and work the
// same way in both clock modes.
//
//   pc::MachineLock lock = pc::LockMachine();
//   if (!queue.WaitUntil(lock, deadline, [&] { return ready; })) { /* timed out */ }
//
// Never hold another lock of your own across a wait: in virtual mode only the thread that
// runs may take locks, and one that blocks elsewhere stops the whole emulated world.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "pc/clock.h"

namespace pc {

namespace detail {
struct ThreadRec;
class Scheduler;
}  // namespace detail

using MachineLock = std::unique_lock<std::mutex>;

// Takes the machine lock (booting the machine and joining the calling thread first when
// needed).
MachineLock LockMachine();

class WaitQueue {
 public:
  // `what` names the queue in deadlock reports ("message queue", "end of thread 'x'").
  explicit WaitQueue(std::string what = "an event");
  ~WaitQueue();
  WaitQueue(const WaitQueue&) = delete;
  WaitQueue& operator=(const WaitQueue&) = delete;

  // Waits until notified or until the deadline (in Now() microseconds) passes. Returns false
  // when the deadline passed. Wakes may be spurious: re-check the condition.
  bool Wait(MachineLock& lock, int64_t deadline = kForever);

  // Waits until pred() holds; false when the deadline passed first.
  template <class Pred>
  bool WaitUntil(MachineLock& lock, int64_t deadline, Pred pred) {
    while (!pred()) {
      if (!Wait(lock, deadline)) return pred();
    }
    return true;
  }

  // Both require the machine lock.
  void NotifyAll();
  void NotifyOne();

  const std::string& What() const { return what_; }
  void SetWhat(std::string what) { what_ = std::move(what); }

 private:
  friend class detail::Scheduler;
  std::string what_;
  std::vector<detail::ThreadRec*> waiters_;  // in the order they began waiting
};

}  // namespace pc
