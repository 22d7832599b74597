#include "pc/baton.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pc::detail {
namespace {

constexpr int kSpinRounds = 4000;

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr,
          nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void Baton::Post() {
  if (state_.exchange(kPosted, std::memory_order_acq_rel) == kSleeping) FutexWake(&state_);
}

void Baton::Wait() {
  for (int i = 0; i < kSpinRounds; ++i) {
    if (state_.load(std::memory_order_acquire) == kPosted) {
      state_.store(kEmpty, std::memory_order_relaxed);
      return;
    }
    CpuRelax();
  }
  uint32_t expected = kEmpty;
  if (state_.compare_exchange_strong(expected, kSleeping, std::memory_order_acq_rel)) {
    while (state_.load(std::memory_order_acquire) == kSleeping) FutexWait(&state_, kSleeping);
  }
  // Only the owner waits and only one post comes per wait, so the word is kPosted here.
  state_.store(kEmpty, std::memory_order_relaxed);
}

}  // namespace pc::detail
