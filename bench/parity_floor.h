// The floor every packet rate is shown beside: one pass over the same packets that checks
// the odd parity of each of their data bytes, the least any receiver of them must do. Its
// rate is the best of a few passes, in packets per second of processor time.
#ifndef BENCH_PARITY_FLOOR_H
#define BENCH_PARITY_FLOOR_H

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace benchfloor {

inline volatile int64_t sink;

inline double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// `recording` holds 42-byte packets (two address bytes, 40 data bytes); `packets` of them
// are taken from its start, looping, as the benchmarks loop it.
inline double ParityFloor(const std::string& recording, int64_t packets) {
  const size_t count = recording.size() / 42;
  if (count == 0) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(recording.data());
  double best = 0;
  for (int pass = 0; pass < 3; ++pass) {
    const double from = ProcessSeconds();
    int64_t bad = 0;
    size_t next = 0;
    for (int64_t i = 0; i < packets; ++i, next = next + 1 == count ? 0 : next + 1) {
      const uint8_t* data = bytes + next * 42 + 2;
      for (int b = 0; b < 40; ++b) bad += !__builtin_parity(data[b]);
    }
    const double seconds = std::max(ProcessSeconds() - from, 1e-9);
    sink = bad;  // used, so the pass cannot be left out
    best = std::max(best, double(packets) / seconds);
  }
  return best;
}

// One line of the report: what was measured, its rate, the target (none when 0) and the
// floor.
inline void PrintRate(const char* what, double packetsPerSecond, double targetPerSecond,
                      double floorPerSecond) {
  std::printf("  %-44s %7.2f M packets/s  ", what, packetsPerSecond / 1e6);
  if (targetPerSecond > 0)
    std::printf("target >= %5.1f M/s  %s", targetPerSecond / 1e6,
                packetsPerSecond >= targetPerSecond ? "met    " : "not met");
  else
    std::printf("%-29s", "no target");
  std::printf("  floor %7.1f M/s\n", floorPerSecond / 1e6);
}

}  // namespace benchfloor

#endif
