// The booting thread of a machine on the virtual clock. Its OS thread runs every fiber of
// the machine and, on its own stack, the booting thread itself (the host): a hand-off among
// them is a switch of stacks. While a foreign OS thread holds the machine, the host's OS
// thread waits on a baton of its own and runs the fibers it is asked to.
#pragma once

#include "pc/baton.h"

namespace pc::detail {

struct ThreadRec;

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

}  // namespace pc::detail
