// Ctrl+C, SIGTERM and SIGHUP for a program of the forms: the first closes the program as
// its main window's close would, only without the question, so that everything shuts down
// in order; a second ends it at once. SIGPIPE (its output's reader gone) closes it the same
// way, and what it writes after is dropped. The handler only counts: the message loop looks at
// the count (its waits are kept short while handlers are in place).
#pragma once

#include <cstdint>

namespace vcl {

// Puts the handlers in place (once; later calls do nothing).
void CatchInterrupts();
// Whether the handlers are in place.
bool InterruptsCaught();
// True once after the first interrupt arrived.
bool TakeInterrupt();
// How long the message loop may wait at most while handlers are in place (machine
// microseconds): the delay between a Ctrl+C and the start of the shutdown.
inline constexpr int64_t kInterruptPoll = 100'000;

}  // namespace vcl
