/*
 * Keeps one process-wide clock that starts at zero and moves only when Sleep adds to it. Boot time
 * is a fixed calendar instant, and the locale is empty.
 */
#include <atomic>
#include <chrono>

#include "pc/clock.h"

namespace pc {
namespace {
std::atomic<int64_t> g_now{0};
}

int64_t Now() { return g_now.load(); }

int64_t BootLocalMicros() {
  using namespace std::chrono;
  const auto boot = sys_days{year{2026} / December / 16} + hours{8};
  return duration_cast<microseconds>(boot.time_since_epoch()).count();
}

std::string MachineLocale() { return std::string(); }

void Sleep(int64_t micros) {
  // Zero or negative sleeps leave the clock where it is.
  if (micros > 0) g_now += micros;
}
}  // namespace pc
