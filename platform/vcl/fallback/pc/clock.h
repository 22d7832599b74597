// Stand-in for the emulated PC's clock while the emulated PC is not part of the build:
// one virtual clock that starts at 2026-12-16 08:00:00 and moves only by Sleep.
#ifndef PC_CLOCK_H
#define PC_CLOCK_H

#include <cstdint>
#include <string>

namespace pc {
int64_t Now();
int64_t BootLocalMicros();
std::string MachineLocale();
void Sleep(int64_t micros);
}  // namespace pc

#endif
