// The one clock of the emulated PC. Everything in the emulated world that waits or tells
// the time goes through it. In real mode it is the wall clock and threads run truly
// concurrently; in virtual mode time is emulated: one emulated thread runs at a time and
// when all of them wait, time jumps to the next deadline.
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

// Emulated microseconds since the machine booted.
int64_t Now();

// Now() + micros, saturating at kForever.
int64_t DeadlineAfter(int64_t micros);

// Local date and time at boot, in microseconds since 1970-01-01 00:00:00 local time.
int64_t BootLocalMicros();

// The profile's locale name (for example cs_CZ); empty when the profile does not set one.
std::string MachineLocale();

// Emulated sleep. Sleep(0) yields: it counts as a poll.
void Sleep(int64_t micros);

// A poll that did not wait: in virtual mode one small step of time, after which threads
// that are ready or due run. Does nothing in real mode.
void Poll();

}  // namespace pc
