// The one clock of the emulated PC. Everything in the emulated world that waits or tells
// the time goes through it. In real mode it is the wall clock and threads run truly
// concurrently; in virtual mode time is emulated: one emulated thread runs at a time and
// when all of them wait, time jumps to the next deadline. Stand-ins never ask which clock
// runs, only how to time their work on it.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace pc {

enum class ClockMode { Real, Virtual };

// A deadline that never comes.
inline constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

// How much virtual time one poll (a platform call that did not wait) takes.
inline constexpr int64_t kPollStepMicros = 10;

ClockMode Mode();

// How the stand-ins time their work on the running clock (see pc/scheduler.h).
// How late a wake-up that nobody needs to the microsecond (an idle look-around, a batch of
// messages) may come; 0 on a clock where every wake-up is exact.
int64_t TimerSlack();
// Whether work an interrupt queues for later is run by the interrupted thread once the
// interrupt is served, rather than by waking the thread that serves such work.
bool RunsDeferredWorkInline();
// Whether emulated time keeps pace with the host's, as real windows and live signals need.
bool KeepsPaceWithHost();

// Emulated microseconds since the machine booted.
int64_t Now();

// Now() + micros, saturating at kForever.
int64_t DeadlineAfter(int64_t micros);

// `deadline` moved on to the machine's timer tick, for a timed wait that nobody needs to
// the microsecond: as on a real PC, whose timer interrupt ends such waits, the threads due
// around one instant wake together, with the card's fields (each wake-up costs the host a
// switch). Unchanged on a clock where every wake-up is exact.
int64_t OnTimerTick(int64_t deadline);

// The deadline of a timed wait of `micros` that nobody needs to the microsecond (a Win32
// timeout): Now() + micros on the timer tick. A timeout of 0 stays a look that never waits.
int64_t TimeoutDeadline(int64_t micros);

// Local date and time at boot, in microseconds since 1970-01-01 00:00:00 local time.
int64_t BootLocalMicros();

// The profile's locale name (for example cs_CZ); empty when the profile does not set one.
std::string MachineLocale();

// Emulated sleep; it ends on the timer tick (see OnTimerTick). Sleep(0) yields: it counts
// as a poll.
void Sleep(int64_t micros);

// A sleep that ends on time, for a device that keeps time of its own (the card's fields
// and loader).
void SleepExactly(int64_t micros);

// A poll that did not wait: in virtual mode one small step of time, after which threads
// that are ready or due run. Does nothing in real mode.
void Poll();

}  // namespace pc
