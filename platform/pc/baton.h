// The baton of virtual mode: a binary semaphore per emulated thread. Exactly one thread
// holds the right to run; it hands it on by posting the next thread's baton and waiting on
// its own. A short spin before sleeping in the kernel keeps hand-offs between two busy
// threads cheap.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace pc::detail {

// A hint to the processor inside a spin loop (nothing where there is none).
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class Baton {
 public:
  // Called by the thread that gives the right to run away (at most one post per wait).
  void Post();
  // Called only by the owning thread; returns once the baton was posted.
  void Wait();
  // The same without the spin, for waits on the wall clock, which are long: false when
  // `deadline` (time_point::max() for none) passed before a post came.
  bool SleepUntil(std::chrono::steady_clock::time_point deadline);

 private:
  enum : uint32_t { kEmpty = 0, kPosted = 1, kSleeping = 2 };
  std::atomic<uint32_t> state_{kEmpty};
  int spin_limit_ = 256;  // used by the owner only
};

}  // namespace pc::detail
