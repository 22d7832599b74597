// Fibers: in virtual mode only one emulated thread runs at a time, so the threads created
// by the platform run as fibers on the OS thread that booted the machine, and a hand-off
// among them is a switch of stacks, without the kernel. The sanitizers are told about
// every switch.
#pragma once

#include <cstddef>

namespace pc::detail {

// A context the host thread can run: a fiber's, or the host's own native stack.
struct FiberContext {
  void* sp = nullptr;                // saved stack pointer while not running
  const void* stack_bottom = nullptr;  // lowest address of its stack
  size_t stack_size = 0;
  void* tsan_fiber = nullptr;
  void* asan_fake_stack = nullptr;
};

// The stack of a fiber, set up so that the first switch to `context` calls `entry`.
class FiberStack {
 public:
  FiberStack(FiberContext& context, void (*entry)());
  ~FiberStack();
  FiberStack(const FiberStack&) = delete;
  FiberStack& operator=(const FiberStack&) = delete;

 private:
  void* mapping_ = nullptr;
  size_t mapping_size_ = 0;
  void* tsan_fiber_ = nullptr;
};

// Describes the calling OS thread's own stack, so that fibers can switch back to it.
void InitHostContext(FiberContext& host);

// Saves the running context in `from` and resumes `to`. `from_ends`: the caller never
// resumes (its stack may be freed once the switch is done).
void SwitchFiber(FiberContext& from, FiberContext& to, bool from_ends = false);

// The first call of a fiber's entry function.
void FiberStarted();

}  // namespace pc::detail
