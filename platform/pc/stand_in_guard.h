// A guard for state that emulated threads share inside a stand-in (a card's memory, an
// interrupt's lock). On the virtual clock only the thread that holds
// the machine runs and every hand-off orders all that came before it, so the mutex is
// taken on the real clock only. On the virtual clock the caller joins the machine first:
// a thread new to it waits there for its turn before it touches anything. So only state
// that emulated threads alone touch (drivers, devices) belongs under it.
//
//   pc::StandInGuard guard(mu_);
#pragma once

#include <mutex>

namespace pc {

// True when the running machine's threads truly run at once (the real clock); on the
// virtual clock the calling thread joins the machine, and the call counts as a platform
// call for the watchdog.
bool ThreadsRunAtOnce();

class StandInGuard {
 public:
  explicit StandInGuard(std::mutex& mu) : mu_(ThreadsRunAtOnce() ? &mu : nullptr) {
    if (mu_) mu_->lock();
  }
  ~StandInGuard() {
    if (mu_) mu_->unlock();
  }
  StandInGuard(const StandInGuard&) = delete;
  StandInGuard& operator=(const StandInGuard&) = delete;

 private:
  std::mutex* mu_;
};

}  // namespace pc
