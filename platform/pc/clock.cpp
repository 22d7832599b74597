/*
 * Forwards each clock query to the running machine's scheduler, profile or boot time. Now, Sleep,
 * SleepExactly and Poll call scheduler.Current() before using the scheduler. Sleep and
 * TimeoutDeadline move their deadlines onto the timer tick through OnTick, while SleepExactly
 * keeps the exact deadline.
 */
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
  // Compares micros with the room left below kForever instead of adding, so the sum cannot
  // overflow: with now = 100, micros = kForever - 50 gives kForever.
  return micros >= kForever - now ? kForever : now + micros;
}

int64_t OnTimerTick(int64_t deadline) {
  return Machine::Get().scheduler().OnTick(deadline);
}

int64_t TimeoutDeadline(int64_t micros) {
  const int64_t deadline = DeadlineAfter(micros);
  // A timeout of 0 or less keeps the unrounded deadline, so a zero wait is not pushed onto a later
  // tick.
  return micros <= 0 ? deadline : OnTimerTick(deadline);
}

int64_t BootLocalMicros() {
  return Machine::Get().boot_local_micros();
}

std::string MachineLocale() {
  return Machine::Get().profile().locale();
}

namespace {

// The deadline of a sleep of `micros`; 0 when it is a poll.
int64_t SleepDeadline(detail::Scheduler& scheduler, int64_t micros) {
  scheduler.Current();
  // Zero or negative time is one poll step, and the 0 returned makes both callers skip the sleep.
  if (micros <= 0) {
    scheduler.Poll();
    return 0;
  }
  const int64_t deadline =
      micros >= kForever - scheduler.Now() ? kForever : scheduler.Now() + micros;
  if (deadline == kForever) Fatal("an emulated thread sleeps for ever");
  return deadline;
}

}  // namespace

void Sleep(int64_t micros) {
  detail::Scheduler& scheduler = Machine::Get().scheduler();
  if (const int64_t deadline = SleepDeadline(scheduler, micros))
    scheduler.Sleep(scheduler.OnTick(deadline));
}

void SleepExactly(int64_t micros) {
  detail::Scheduler& scheduler = Machine::Get().scheduler();
  if (const int64_t deadline = SleepDeadline(scheduler, micros)) scheduler.Sleep(deadline);
}

void Poll() {
  detail::Scheduler& scheduler = Machine::Get().scheduler();
  scheduler.Current();
  scheduler.Poll();
}

}  // namespace pc
