#include "pc/fiber.h"

#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>

#include "pc/fatal.h"

#if !defined(__x86_64__)
#error "the fiber switch is written for x86-64"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PC_ASAN 1
extern "C" void __sanitizer_start_switch_fiber(void** fake_stack_save, const void* bottom,
                                               size_t size);
extern "C" void __sanitizer_finish_switch_fiber(void* fake_stack_save, const void** bottom_old,
                                                size_t* size_old);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, size_t size);
#endif
#if defined(__SANITIZE_THREAD__)
#define PC_TSAN 1
extern "C" void* __tsan_get_current_fiber(void);
extern "C" void* __tsan_create_fiber(unsigned flags);
extern "C" void __tsan_destroy_fiber(void* fiber);
extern "C" void __tsan_switch_to_fiber(void* fiber, unsigned flags);
#endif

// Saves the callee-saved registers and the floating-point control words on the running
// stack, stores its pointer in *save_sp, and resumes the stack at new_sp the same way.
extern "C" void vornak_pc_switch_stack(void** save_sp, void* new_sp);
asm(R"(
  .pushsection .text
  .globl vornak_pc_switch_stack
  .hidden vornak_pc_switch_stack
  .type vornak_pc_switch_stack, @function
vornak_pc_switch_stack:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size vornak_pc_switch_stack, .-vornak_pc_switch_stack
  .popsection
)");

namespace pc::detail {
namespace {

// Generous, as for an OS thread: only the pages touched are ever backed by memory.
constexpr size_t kStackSize = 8u << 20;
constexpr size_t kGuardSize = 64u << 10;

}  // namespace

FiberStack::FiberStack(FiberContext& context, void (*entry)()) {
  mapping_size_ = kStackSize + kGuardSize;
  mapping_ = mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapping_ == MAP_FAILED) Fatal("no memory for the stack of an emulated thread");
  // The lowest pages stay inaccessible, so that an overflow faults instead of corrupting.
  mprotect(mapping_, kGuardSize, PROT_NONE);
  char* bottom = static_cast<char*>(mapping_) + kGuardSize;
  char* top = bottom + kStackSize;
#ifdef PC_ASAN
  // The mapping may reuse addresses of an earlier fiber's stack, still marked with its frames.
  __asan_unpoison_memory_region(bottom, kStackSize);
#endif

  // The frame vornak_pc_switch_stack pops: control words, six registers, then `entry` as
  // the return address; above it a null return address for `entry` itself. After the
  // switch returns into `entry`, the stack is aligned as after a call.
  auto* frame = reinterpret_cast<uint64_t*>(top - 72);
  std::memset(frame, 0, 72);
  const uint32_t mxcsr = 0x1F80;
  const uint16_t fpucw = 0x037F;
  std::memcpy(reinterpret_cast<char*>(frame), &mxcsr, 4);
  std::memcpy(reinterpret_cast<char*>(frame) + 4, &fpucw, 2);
  frame[7] = reinterpret_cast<uint64_t>(entry);

  context.sp = frame;
  context.stack_bottom = bottom;
  context.stack_size = kStackSize;
#ifdef PC_TSAN
  tsan_fiber_ = __tsan_create_fiber(0);
  context.tsan_fiber = tsan_fiber_;
#endif
}

FiberStack::~FiberStack() {
#ifdef PC_TSAN
  __tsan_destroy_fiber(tsan_fiber_);
#endif
#ifdef PC_ASAN
  __asan_unpoison_memory_region(static_cast<char*>(mapping_) + kGuardSize, kStackSize);
#endif
  munmap(mapping_, mapping_size_);
}

void InitHostContext(FiberContext& host) {
  pthread_attr_t attr;
  void* bottom = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &bottom, &size);
    pthread_attr_destroy(&attr);
  }
  host.stack_bottom = bottom;
  host.stack_size = size;
#ifdef PC_TSAN
  host.tsan_fiber = __tsan_get_current_fiber();
#endif
}

void SwitchFiber(FiberContext& from, FiberContext& to, bool from_ends) {
#ifdef PC_ASAN
  __sanitizer_start_switch_fiber(from_ends ? nullptr : &from.asan_fake_stack, to.stack_bottom,
                                 to.stack_size);
#else
  (void)from_ends;
#endif
#ifdef PC_TSAN
  __tsan_switch_to_fiber(to.tsan_fiber, 0);
#endif
  vornak_pc_switch_stack(&from.sp, to.sp);
#ifdef PC_ASAN
  __sanitizer_finish_switch_fiber(from.asan_fake_stack, nullptr, nullptr);
#endif
}

void FiberStarted() {
#ifdef PC_ASAN
  __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
}

}  // namespace pc::detail
