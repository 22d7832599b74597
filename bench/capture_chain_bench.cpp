// An hour of broadcast through the whole receiving chain in virtual time: a looped
// recording on the air, the card slicing 16 packets a field, the tele driver's ring, the
// receiver library and the capture thread filing pages, a played main window taking the
// snapshots. For where the time goes, the same hour handed to the capture thread
// straight from a scripted device (library and thread only). Each rate is the best of a
// few runs, in packets per second of processor time (the machine is shared), shown beside
// the parity floor of the same packets.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "capture_rig.h"
#include "chain.h"
#include "parity_floor.h"

namespace {

constexpr int64_t kPacketsPerMinute = 60 * 50 * 16;
// An hour of three runs; fewer minutes of one run with a second argument (for a profiler).
int g_minutes = 60;
int g_runs = 3;
const std::string kRecording = std::string(BENCH_TEST_DATA) + "/bbc1-ceefax-2006-01-22.t42";

std::string RecordingBytes() {
  std::ifstream in(kRecording, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Run {
  double packets = 0;
  double cpu = 0;
  double wall = 0;
  int pages = 0;
  int snapshots = 0;
};

// The best of a few runs of `hour`, which fills in packets, pages and snapshots.
Run Best(const std::function<void(Run&)>& hour) {
  Run best;
  for (int i = 0; i < g_runs; ++i) {
    Run run;
    const double cpu = benchfloor::ProcessSeconds();
    const auto wall = std::chrono::steady_clock::now();
    hour(run);
    run.cpu = benchfloor::ProcessSeconds() - cpu;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    if (run.packets == 0) return run;
    if (best.cpu == 0 || run.cpu < best.cpu) best = run;
  }
  return best;
}

void Take(Run& run, const teste2e::WindowPlayer& player) {
  run.packets = double(player.good + player.bad);
  run.pages = int(player.files.size());
  run.snapshots = player.snapshots;
}

// Card, driver, library, thread, store and window.
void WholeChainHour(Run& run) {
  teste2e::Chain chain({"t42:" + kRecording, 0, 1});
  if (chain.OpenResult() != 0) {
    std::printf("  the card did not open: %d\n", chain.OpenResult());
    return;
  }
  chain.player->Play(g_minutes * 60 * 1000);
  Take(run, *chain.player);
}

// Library, thread, store and window: the hour's packets come from a scripted device a
// minute's worth at a time.
void ThreadOnScriptedDeviceHour(const std::string& bytes, Run& run) {
  const size_t count = bytes.size() / 42;
  testcapture::Rig rig;
  teste2e::WindowPlayer player(rig.thread);
  size_t next = 0;
  std::vector<TVornakPacket> minute_of_records;
  for (int minute = 0; minute < g_minutes; ++minute) {
    minute_of_records.clear();
    for (int64_t i = 0; i < kPacketsPerMinute; ++i, next = (next + 1) % count) {
      const auto* record = reinterpret_cast<const uint8_t*>(bytes.data()) + next * 42;
      minute_of_records.push_back(
          testsupport::FakeTele::RawRecord(record[0], record[1], record + 2));
    }
    rig.tele->QueueRecords(minute_of_records);
    player.Play(60 * 1000);
  }
  Take(run, player);
}

void Print(const char* what, const Run& run, double target, double floor) {
  benchfloor::PrintRate(what, run.cpu > 0 ? run.packets / run.cpu : 0, target, floor);
  std::printf("  %-44s %.2f M packets, %.2f s of processor, %.2f s wall; %d pages, %d snapshots\n",
              "", run.packets / 1e6, run.cpu, run.wall, run.pages, run.snapshots);
}

}  // namespace

// With "chain" or "thread" as its argument, only that part runs, and with a number of
// minutes after it, for that long once (for a profiler).
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (argc > 2) {
    g_minutes = std::max(1, std::atoi(argv[2]));
    g_runs = 1;
  }
  const std::string bytes = RecordingBytes();
  const double floor = benchfloor::ParityFloor(bytes, g_minutes * kPacketsPerMinute);
  std::printf(
      "%d minutes of the 2006 recording in virtual time (best of %d, per processor second):\n",
      g_minutes, g_runs);
  if (only.empty() || only == "chain")
    Print("whole chain, air to page store:", Best(WholeChainHour), 4e6, floor);
  if (only.empty() || only == "thread")
    Print("capture thread on a scripted device:",
          Best([&](Run& run) { ThreadOnScriptedDeviceHour(bytes, run); }), 10e6, floor);
  return 0;
}
