// A guard for state that emulated threads share inside a stand-in (a card's memory, an
// interrupt's lock). On the virtual clock only the thread that holds
// the machine runs and every hand-off orders all that came before it, so the mutex is
// taken on the real clock only. On the virtual clock the caller joins the machine first:
// a thread new to it waits there for its turn before it touches anything. So only state
// that emulated threads alone touch (drivers, devices) belongs under it.
//
//   pc::StandInGuard guard(mu_);
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "pc/thread_local_value.h"

namespace pc {

namespace detail {
// Set as a thread joins a machine whose threads take turns (the virtual clock): that
// machine's count of platform calls, which the watchdog looks at; nullptr on a clock
// where threads run at once. Good while t_current_gen is the running machine's.
[[gnu::tls_model(
    "initial-exec")]] extern constinit thread_local std::atomic<uint64_t>* t_turns_activity;
bool ThreadsRunAtOnceJoining();
}  // namespace detail

// True when the running machine's threads truly run at once (the real clock); on the
// virtual clock the calling thread joins the machine, and the call counts as a platform
// call for the watchdog. A card's every register access asks, so a thread that has
// joined already gets its answer here.
inline bool ThreadsRunAtOnce() {
  std::atomic<uint64_t>* activity = detail::t_turns_activity;
  if (activity && detail::t_current_gen ==
                      detail::g_running_generation.load(std::memory_order_relaxed)) [[likely]] {
    activity->store(activity->load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return false;
  }
  return detail::ThreadsRunAtOnceJoining();
}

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
