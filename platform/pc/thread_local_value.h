// Values kept per emulated thread. In virtual mode the threads created through the
// platform run as fibers on the OS thread that booted the machine, so C++ thread_local is
// shared among them and that thread:
// state that must belong to one emulated thread (a last-error code, a "current object")
// goes here instead.
//
//   static pc::ThreadLocal<DWORD> last_error;
//   last_error.Get() = ERROR_FILE_NOT_FOUND;
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pc {

namespace detail {
using LocalSlots = std::vector<std::shared_ptr<void>>;
// The slots of the emulated thread that runs on this OS thread, and the generation of the
// machine it belongs to (set at every hand-off), against the machine that runs (0: none).
// Drivers ask for their thread's values on every call, so the usual case is looked up here.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local LocalSlots* t_current_slots;
[[gnu::tls_model("initial-exec")]] extern constinit thread_local uint64_t t_current_gen;
extern std::atomic<uint64_t> g_running_generation;

size_t NewThreadLocalKey();
// The calling emulated thread's slot for `key` (empty until first set).
std::shared_ptr<void>& CurrentThreadLocalSlot(size_t key);
}  // namespace detail

template <class T>
class ThreadLocal {
 public:
  ThreadLocal() : key_(detail::NewThreadLocalKey()) {}

  // The calling thread's value when it is a thread of the running machine; nullptr for
  // another thread, which this does not make join the machine.
  T* GetIfInMachine() {
    detail::LocalSlots* slots = detail::t_current_slots;
    if (!slots ||
        detail::t_current_gen != detail::g_running_generation.load(std::memory_order_relaxed))
      return nullptr;
    if (key_ < slots->size())
      if (void* value = (*slots)[key_].get()) [[likely]]
        return static_cast<T*>(value);
    return &Make();
  }

  // The calling emulated thread's value, value-initialized on first use.
  T& Get() {
    if (detail::LocalSlots* slots = detail::t_current_slots;
        slots && key_ < slots->size() &&
        detail::t_current_gen == detail::g_running_generation.load(std::memory_order_relaxed))
      if (void* value = (*slots)[key_].get()) [[likely]]
        return *static_cast<T*>(value);
    return Make();
  }

 private:
  // A thread's first use, or one from outside the running machine: kept out of line, so
  // that callers inline the usual case.
  [[gnu::noinline]] T& Make() {
    std::shared_ptr<void>& slot = detail::CurrentThreadLocalSlot(key_);
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  const size_t key_;
};

}  // namespace pc
