// An hour of broadcast through the whole receiving chain in virtual time (chain_run.h),
// with the magazines taken as the default serial mode does and as MAGAZINES=auto does,
// beside libzvbi's page cache fed the same packets. For where the time goes, the same
// hour handed to the capture thread straight from a scripted device (library and thread
// only). Each rate is the best of a few runs, in packets per second of processor time
// (the machine is shared), shown beside the parity floor of the same packets.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "capture_rig.h"
#include "chain_run.h"

namespace {

using benchchain::kPacketsPerMinute;
using benchchain::Run;

// An hour of three runs; fewer minutes of one run with a second argument (for a profiler).
int g_minutes = 60;
int g_runs = 3;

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
  benchchain::Take(run, player);
}

void Print(const char* what, const Run& run, double target, double floor) {
  benchfloor::PrintRate(what, run.Rate(), target, floor);
  benchchain::PrintDetails(run);
}

Run Chain(TMagazineMode magazines) {
  return benchchain::Best(g_runs,
                          [&](Run& run) { benchchain::WholeChain(g_minutes, magazines, run); });
}

}  // namespace

// With "chain", "auto", "zvbi" or "thread" as its argument, only that part runs, and with
// a number of minutes after it, for that long once (for a profiler).
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (argc > 2) {
    g_minutes = std::max(1, std::atoi(argv[2]));
    g_runs = 1;
  }
  const std::string bytes = benchchain::RecordingBytes();
  const double floor = benchfloor::ParityFloor(bytes, g_minutes * kPacketsPerMinute);
  std::printf(
      "%d minutes of the 2006 recording in virtual time (best of %d, per processor second):\n",
      g_minutes, g_runs);
  Run zvbi;
#ifdef HAVE_ZVBI
  if (only.empty() || only == "zvbi")
    zvbi =
        benchchain::Best(g_runs, [&](Run& run) { benchchain::ZvbiCache(bytes, g_minutes, run); });
  if (only == "zvbi") benchfloor::PrintRate("libzvbi's page cache:", zvbi.Rate(), 0, floor);
#endif
  if (only.empty() || only == "chain") {
    const Run serial = Chain(TMagazineMode::Serial);
    Print("whole chain, air to page store:", serial, 4.5e6, floor);
    if (only.empty()) benchchain::PrintBesideZvbi("the chain takes", serial, zvbi, 6);
  }
  if (only.empty() || only == "auto") {
    const Run automatic = Chain(TMagazineMode::Auto);
    Print("whole chain, MAGAZINES=auto:", automatic, 0, floor);
    if (only.empty()) benchchain::PrintBesideZvbi("the chain takes", automatic, zvbi, 0);
  }
  if (only.empty() || only == "thread")
    Print("capture thread on a scripted device:",
          benchchain::Best(g_runs, [&](Run& run) { ThreadOnScriptedDeviceHour(bytes, run); }), 10e6,
          floor);
  return 0;
}
