// Threads of the emulated world. Every thread that runs emulated code is created here (the
// kernel's system threads, the card, TThread) or joins on first touching the platform (a
// program's main thread, a test's thread). Ids are sequential per machine, in creation order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc/clock.h"

namespace pc {

namespace detail {
struct ThreadRec;
}

class Thread {
 public:
  enum class Start { Running, Suspended };

  Thread(std::string name, std::function<void()> body, Start start = Start::Running);
  // Waits for the thread to end (a platform wait). A thread that never started is discarded
  // without running its body. A thread may destroy its own Thread object from its body; it
  // then ends on its own when the body returns.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts a thread created suspended; does nothing otherwise.
  void Resume();
  // Waits until the body has returned; false if the deadline passed first.
  bool Join(int64_t deadline = kForever);
  bool Ended() const;
  uint32_t Id() const;
  const std::string& Name() const;

 private:
  std::shared_ptr<detail::ThreadRec> rec_;
};

uint32_t CurrentThreadId();
std::string CurrentThreadName();
// True while the thread with this id exists in the running machine and has not ended.
bool ThreadAlive(uint32_t id);
// The same, for a caller that holds the machine lock.
bool ThreadAliveLocked(uint32_t id);

}  // namespace pc
