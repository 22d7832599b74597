// The baton of virtual mode: a binary semaphore per emulated thread. Exactly one thread
// holds the right to run; it hands it on by posting the next thread's baton and waiting on
// its own. A short spin before sleeping in the kernel keeps hand-offs between two busy
// threads cheap.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc::detail {

class Baton {
 public:
  // Called by the thread that gives the right to run away (at most one post per wait).
  void Post();
  // Called only by the owning thread; returns once the baton was posted.
  void Wait();

 private:
  enum : uint32_t { kEmpty = 0, kPosted = 1, kSleeping = 2 };
  std::atomic<uint32_t> state_{kEmpty};
  int spin_limit_ = 256;  // used by the owner only
};

}  // namespace pc::detail
