#include "pc/host_fiber.h"

#include <utility>

#include "pc/scheduler.h"

namespace pc::detail {

void HostFiber::Adopt(ThreadRec* host) {
  host_ = host;
  InitHostContext(host->context);
}

bool HostFiber::RunsHere(const ThreadRec* rec) const {
  return rec->fiber || rec == host_;
}

void HostFiber::HandOff(ThreadRec* self, ThreadRec* next, bool self_ends) {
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

void HostFiber::Wake(ThreadRec* next) {
  next_ = next;
  baton_.Post();
}

void HostFiber::Serve() {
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
