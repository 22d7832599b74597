/*
 * Routes WaitQueue and LockMachine to the running machine's scheduler, so waits and notifies
 * follow whichever clock mode it has.
 */
#include "pc/wait.h"

#include "pc/fatal.h"
#include "pc/machine.h"
#include "pc/scheduler.h"

namespace pc {

MachineLock LockMachine() {
  detail::Scheduler& scheduler = Machine::Get().scheduler();
  scheduler.Current();
  scheduler.Touch();
  return MachineLock(scheduler.mutex());
}

WaitQueue::WaitQueue(std::string what) : what_(std::move(what)) {}

WaitQueue::~WaitQueue() {
  // Threads still wait on this queue, so it aborts and names the queue by `what`.
  if (!waiters_.empty())
    Fatal("a wait queue (" + what_ + ") was destroyed while threads wait on it");
}

bool WaitQueue::Wait(MachineLock& lock, int64_t deadline) {
  return Machine::Get().scheduler().Wait(lock, this, deadline);
}

void WaitQueue::NotifyAll() {
  Machine::Get().scheduler().Notify(*this, true);
}

void WaitQueue::NotifyOne() {
  Machine::Get().scheduler().Notify(*this, false);
}

}  // namespace pc
