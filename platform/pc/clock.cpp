#include "pc/clock.h"

#include "pc/fatal.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "pc/stand_in_guard.h"

namespace pc {

ClockMode Mode() {
  return Machine::Get().mode();
}

int64_t TimerSlack() {
  return Machine::Get().scheduler().TimerSlack();
}

bool RunsDeferredWorkInline() {
  return Machine::Get().scheduler().RunsDeferredWorkInline();
}

bool KeepsPaceWithHost() {
  return Machine::Get().scheduler().KeepsPaceWithHost();
}

bool detail::ThreadsRunAtOnceJoining() {
  return Machine::Get().scheduler().ThreadsRunAtOnce();
}

int64_t Now() {
  detail::Scheduler& scheduler = Machine::Get().scheduler();
  scheduler.Current();
  scheduler.Touch();
  return scheduler.Now();
}

int64_t DeadlineAfter(int64_t micros) {
  int64_t now = Now();
  return micros >= kForever - now ? kForever : now + micros;
}

int64_t BootLocalMicros() {
  return Machine::Get().boot_local_micros();
}

std::string MachineLocale() {
  return Machine::Get().profile().locale();
}

void Sleep(int64_t micros) {
  detail::Scheduler& scheduler = Machine::Get().scheduler();
  scheduler.Current();
  if (micros <= 0) {
    scheduler.Poll();
    return;
  }
  const int64_t deadline =
      micros >= kForever - scheduler.Now() ? kForever : scheduler.Now() + micros;
  if (deadline == kForever) Fatal("an emulated thread sleeps for ever");
  scheduler.Sleep(deadline);
}

void Poll() {
  detail::Scheduler& scheduler = Machine::Get().scheduler();
  scheduler.Current();
  scheduler.Poll();
}

}  // namespace pc
