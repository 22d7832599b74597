// The booting thread of a machine on the virtual clock. Its OS thread runs every fiber of
// the machine and, on its own stack, the booting thread itself (the host): a hand-off among
// them is a switch of stacks. While a foreign OS thread holds the machine, the host's OS
// thread waits on a baton of its own and runs the fibers it is asked to.
#pragma once

#include <utility>

#include "pc/baton.h"
#include "pc/scheduler.h"

namespace pc::detail {

class HostFiber {
 public:
  // Makes the calling OS thread, whose record is `host`, the host.
  void Adopt(ThreadRec* host);
  ThreadRec* rec() const { return host_; }
  // Whether `rec` runs on the host's OS thread.
  bool RunsHere(const ThreadRec* rec) const;

  // On the host's OS thread: gives the machine from `self` (the host or a fiber) to `next`
  // (nullptr: nobody can run). Returns when `self` runs again, or never when `self_ends`.
  void HandOff(ThreadRec* self, ThreadRec* next, bool self_ends);
  // On a foreign OS thread: has the host's OS thread run `next`, a fiber or the host.
  void Wake(ThreadRec* next);

 private:
  // On the host's stack: waits while an OS thread runs and runs the fibers it is asked to,
  // until the host itself is to run.
  void Serve();

  ThreadRec* host_ = nullptr;
  Baton baton_;
  // Whom the host's OS thread is to run: set by another OS thread before it posts baton_.
  ThreadRec* next_ = nullptr;
  // Set on the host's OS thread by a fiber before it switches to the host's stack to have
  // it wait while others run: the foreign OS thread to wake first.
  ThreadRec* post_ = nullptr;
  bool duty_ = false;
};

// Every hand-off goes through here: defined in the header, so the scheduler calls it
// directly.

inline void HostFiber::Adopt(ThreadRec* host) {
  host_ = host;
  InitHostContext(host->context);
}

inline bool HostFiber::RunsHere(const ThreadRec* rec) const {
  return rec->fiber || rec == host_;
}

inline void HostFiber::HandOff(ThreadRec* self, ThreadRec* next, bool self_ends) {
  if (self->fiber) {
    if (next && next->fiber) {
      SetCurrent(next);
      SwitchFiber(self->context, next->context, self_ends);
      return;  // whoever switched back to this fiber set t_current_rec to it
    }
    // To the host's stack: the host runs next, or it waits there while others run.
    duty_ = next != host_;
    post_ = duty_ ? next : nullptr;
    SetCurrent(host_);
    SwitchFiber(self->context, host_->context, self_ends);
    return;
  }
  if (next && next->fiber) {
    SetCurrent(next);
    SwitchFiber(host_->context, next->context);
  } else {
    duty_ = true;
    post_ = next;
  }
  Serve();
}

inline void HostFiber::Wake(ThreadRec* next) {
  next_ = next;
  baton_.Post();
}

inline void HostFiber::Serve() {
  while (duty_) {
    duty_ = false;
    if (ThreadRec* post = std::exchange(post_, nullptr)) post->baton.Post();
    baton_.Wait();
    ThreadRec* next = next_;
    if (next == host_) break;
    SetCurrent(next);
    SwitchFiber(host_->context, next->context);
  }
  SetCurrent(host_);
}

}  // namespace pc::detail
