// Values kept per emulated thread. In virtual mode the threads created through the
// platform run as fibers on the OS thread that booted the machine, so C++ thread_local is
// shared among them and that thread:
// state that must belong to one emulated thread (a last-error code, a "current object")
// goes here instead.
//
//   static pc::ThreadLocal<DWORD> last_error;
//   last_error.Get() = ERROR_FILE_NOT_FOUND;
#pragma once

#include <cstddef>
#include <memory>

namespace pc {

namespace detail {
size_t NewThreadLocalKey();
// The calling emulated thread's slot for `key` (empty until first set).
std::shared_ptr<void>& CurrentThreadLocalSlot(size_t key);
}  // namespace detail

template <class T>
class ThreadLocal {
 public:
  ThreadLocal() : key_(detail::NewThreadLocalKey()) {}

  // The calling emulated thread's value, value-initialized on first use.
  T& Get() {
    std::shared_ptr<void>& slot = detail::CurrentThreadLocalSlot(key_);
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  const size_t key_;
};

}  // namespace pc
