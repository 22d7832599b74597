// The 2006 recording through the whole receiving chain in virtual time, as the benchmarks
// run it: the looped recording on the air, the card slicing 16 packets a field, the tele
// driver's ring, the receiver library and the capture thread filing pages, a played main
// window taking the snapshots. Beside it, libzvbi's page cache fed the same packets when
// the build found the library. Rates are in packets per second of processor time (the
// machine is shared), each the best of a few runs.
#ifndef BENCH_CHAIN_RUN_H
#define BENCH_CHAIN_RUN_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "chain.h"
#include "parity_floor.h"
#ifdef HAVE_ZVBI
#include "zvbi_peer.h"
#endif

namespace benchchain {

inline const std::string kRecording = std::string(BENCH_TEST_DATA) + "/bbc1-ceefax-2006-01-22.t42";
inline constexpr int64_t kPacketsPerMinute = 60 * 50 * 16;

inline std::string RecordingBytes() {
  std::ifstream in(kRecording, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Run {
  double packets = 0;
  double cpu = 0;
  double wall = 0;
  int pages = 0;
  int snapshots = 0;

  double Rate() const { return cpu > 0 ? packets / cpu : 0; }
};

// The best of `runs` runs of `part`, which fills in packets, pages and snapshots.
inline Run Best(int runs, const std::function<void(Run&)>& part) {
  Run best;
  for (int i = 0; i < runs; ++i) {
    Run run;
    const double cpu = benchfloor::ProcessSeconds();
    const auto wall = std::chrono::steady_clock::now();
    part(run);
    run.cpu = benchfloor::ProcessSeconds() - cpu;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    if (run.packets == 0) return run;
    if (best.cpu == 0 || run.cpu < best.cpu) best = run;
  }
  return best;
}

inline void Take(Run& run, const teste2e::WindowPlayer& player) {
  run.packets = double(player.good + player.bad);
  run.pages = int(player.files.size());
  run.snapshots = player.snapshots;
}

// Card, driver, library, thread, store and window, for `minutes` of the recording.
inline void WholeChain(int minutes, TMagazineMode magazines, Run& run) {
  teste2e::Chain chain({.source = "t42:" + kRecording, .magazines = magazines});
  if (chain.OpenResult() != 0) {
    std::printf("  the card did not open: %d\n", chain.OpenResult());
    return;
  }
  chain.player->Play(minutes * 60 * 1000);
  Take(run, *chain.player);
}

// What a run took, under its rate's line.
inline void PrintDetails(const Run& run) {
  std::printf("  %-44s %.2f M packets, %.2f s of processor, %.2f s wall; %d pages, %d snapshots\n",
              "", run.packets / 1e6, run.cpu, run.wall, run.pages, run.snapshots);
}

#ifdef HAVE_ZVBI
// libzvbi's page cache alone, fed the packets the chain takes in `minutes` (the recording
// from its start, looped) a frame of two fields at a time; nothing is read back.
inline void ZvbiCache(const std::string& bytes, int minutes, Run& run) {
  benchpeer::ZvbiCache cache;
  const size_t count = bytes.size() / 42;
  const auto* packets = reinterpret_cast<const uint8_t*>(bytes.data());
  std::vector<const uint8_t*> frame;
  size_t next = 0;
  const int64_t total = minutes * kPacketsPerMinute;
  for (int64_t i = 0; i < total; ++i, next = next + 1 == count ? 0 : next + 1) {
    frame.push_back(packets + next * 42);
    if (frame.size() == 32) {
      cache.Frame(frame);
      frame.clear();
    }
  }
  run.packets = double(total);
  run.pages = int(cache.PagesSeen());
}
#endif

// libzvbi's page cache on the same packets, and how many times as much processor time
// `ours` takes as it (target: at most `most`; none when 0). Says so when the build has no
// libzvbi.
inline void PrintBesideZvbi(const char* what, const Run& ours, const Run& zvbi, double most) {
#ifdef HAVE_ZVBI
  const double times = zvbi.Rate() / ours.Rate();
  std::printf("  %-44s %7.2f M packets/s  %s %.1f times its processor time",
              "libzvbi's page cache, same packets:", zvbi.Rate() / 1e6, what, times);
  if (most > 0) std::printf("  target <= %.0f: %s", most, times <= most ? "met" : "not met");
  std::printf("\n");
#else
  (void)what;
  (void)ours;
  (void)zvbi;
  (void)most;
  std::printf(
      "  libzvbi (pkg-config zvbi-0.2) was not found when this was built: the peer was not "
      "measured (make bench installs libzvbi-dev)\n");
#endif
}

}  // namespace benchchain

#endif
