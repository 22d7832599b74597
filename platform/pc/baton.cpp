#include "pc/baton.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pc::detail {
namespace {

// Spinning pays when the poster runs on another core right now and wastes the core when
// the machine is busy, so the spin adapts: it grows while spins succeed and shrinks fast when one
// fails.
constexpr int kMinSpin = 16;
constexpr int kMaxSpin = 1000;

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr,
          nullptr, 0);
}

// False when the deadline on the monotonic clock (the steady clock's) passed.
bool FutexWaitUntil(std::atomic<uint32_t>* word, uint32_t expected,
                    std::chrono::steady_clock::time_point deadline) {
  const auto since = deadline.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  timespec at{};
  at.tv_sec = static_cast<time_t>(seconds.count());
  at.tv_nsec = static_cast<long>(std::chrono::nanoseconds(since - seconds).count());
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_BITSET_PRIVATE, expected,
                 &at, nullptr, FUTEX_BITSET_MATCH_ANY) == 0 ||
         errno != ETIMEDOUT;
}

void FutexWake(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

void Baton::Post() {
  if (state_.exchange(kPosted, std::memory_order_acq_rel) == kSleeping) FutexWake(&state_);
}

void Baton::Wait() {
  const int limit = spin_limit_;
  for (int i = 0; i < limit; ++i) {
    if (state_.load(std::memory_order_acquire) == kPosted) {
      state_.store(kEmpty, std::memory_order_relaxed);
      spin_limit_ = std::min(kMaxSpin, std::max(limit, 2 * i + kMinSpin));
      return;
    }
    CpuRelax();
  }
  spin_limit_ = std::max(kMinSpin, limit / 4);
  uint32_t expected = kEmpty;
  if (state_.compare_exchange_strong(expected, kSleeping, std::memory_order_acq_rel)) {
    while (state_.load(std::memory_order_acquire) == kSleeping) FutexWait(&state_, kSleeping);
  }
  // Only the owner waits and only one post comes per wait, so the word is kPosted here.
  state_.store(kEmpty, std::memory_order_relaxed);
}

bool Baton::SleepUntil(std::chrono::steady_clock::time_point deadline) {
  uint32_t expected = kEmpty;
  if (state_.compare_exchange_strong(expected, kSleeping, std::memory_order_acq_rel)) {
    while (state_.load(std::memory_order_acquire) == kSleeping) {
      if (deadline == std::chrono::steady_clock::time_point::max()) {
        FutexWait(&state_, kSleeping);
      } else if (!FutexWaitUntil(&state_, kSleeping, deadline)) {
        // Timed out, unless a post came in the meantime.
        expected = kSleeping;
        if (state_.compare_exchange_strong(expected, kEmpty, std::memory_order_acq_rel))
          return false;
      }
    }
  }
  state_.store(kEmpty, std::memory_order_relaxed);
  return true;
}

}  // namespace pc::detail
