/*
 * Implements Event on a WaitQueue under the machine lock; each unlocked method takes the lock and
 * calls its Locked twin.
 */
#include "pc/event.h"

namespace pc {

Event::Event(Reset reset, bool initially_set, std::string what)
    : reset_(reset), set_(initially_set), queue_(std::move(what)) {}

void Event::Set() {
  MachineLock lock = LockMachine();
  SetLocked();
}

void Event::SetLocked() {
  set_ = true;
  if (reset_ == Reset::Auto)
    queue_.NotifyOne();
  else
    queue_.NotifyAll();
}

void Event::Clear() {
  MachineLock lock = LockMachine();
  set_ = false;
}

void Event::Pulse() {
  MachineLock lock = LockMachine();
  PulseLocked();
}

// Only threads waiting now are released: manual reset bumps pulses_ so each current waiter sees a
// change, auto reset adds one grant for one waiter; with nobody waiting a pulse only clears.
void Event::PulseLocked() {
  if (waiting_ > 0) {
    if (reset_ == Reset::Manual) {
      ++pulses_;
      queue_.NotifyAll();
    } else {
      ++grants_;
      queue_.NotifyOne();
    }
  }
  set_ = false;
}

bool Event::IsSet() {
  MachineLock lock = LockMachine();
  return set_;
}

bool Event::Wait(int64_t deadline) {
  MachineLock lock = LockMachine();
  return WaitLocked(lock, deadline);
}

bool Event::WaitLocked(MachineLock& lock, int64_t deadline) {
  const uint64_t pulses = pulses_;
  ++waiting_;
  const bool released = queue_.WaitUntil(
      lock, deadline, [&] { return set_ || pulses_ != pulses || grants_ > 0; });
  --waiting_;
  if (!released) return false;
  // An auto-reset waiter uses up what released it: the set state first, otherwise one grant.
  if (reset_ == Reset::Auto) {
    if (set_)
      set_ = false;
    else if (grants_ > 0)
      --grants_;
  }
  return true;
}

}  // namespace pc
