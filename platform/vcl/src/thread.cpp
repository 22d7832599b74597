// TThread on the threads of the emulated PC.
#include <exception>

#include "Classes.hpp"
#include "pc/thread.h"

struct TThread::Body {
  explicit Body(TThread* owner)
      : thread(
            "TThread", [owner] { owner->Run(); }, pc::Thread::Start::Suspended) {}
  pc::Thread thread;
};

TThread::TThread(bool createSuspended) : body_(std::make_unique<Body>(this)) {
  if (!createSuspended) Resume();
}

TThread::~TThread() {
  if (started_ && !body_->thread.Ended()) {
    Terminate();
    WaitFor();
  }
  body_.reset();  // discards a thread that never started
}

TThread::ThreadIDProperty::operator uint32_t() const {
  return owner_->body_->thread.Id();
}

void TThread::Resume() {
  if (started_) return;
  started_ = true;
  body_->thread.Resume();
}

void TThread::Terminate() {
  Terminated.value_.store(true, std::memory_order_release);
}

int TThread::WaitFor() {
  if (!started_) throw EThread("Cannot wait for a thread that was never started");
  body_->thread.Join();
  return ReturnValue;
}

void TThread::Run() {
  // As on the original platform, an exception ends the thread, not the program.
  try {
    Execute();
  } catch (const std::exception& e) {
    fatal_ = e.what();
  } catch (...) {
    fatal_ = "Unknown exception";
  }
}
