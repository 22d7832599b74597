// An hour of broadcast through the whole receiving chain in virtual time: a looped
// recording on the air, the card slicing 16 packets a field, the tele driver's ring, the
// receiver library and the capture thread filing pages, a played main window taking the
// snapshots. For where the time goes, the same hour handed to the capture thread
// straight from a scripted device (library and thread only), and the thread's own work
// on decoded packets (row assembly and the page store).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_rig.h"
#include "chain.h"

namespace {

constexpr int64_t kHourMs = 3600 * 1000;
constexpr int64_t kPacketsPerMinute = 60 * 50 * 16;
const std::string kRecording = std::string(BENCH_TEST_DATA) + "/bbc1-ceefax-2006-01-22.t42";

std::string RecordingBytes() {
  std::ifstream in(kRecording, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Report(benchmark::State& state, const teste2e::WindowPlayer& player) {
  const double packets = double(player.good + player.bad);
  state.counters["packets"] = packets;
  state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
  state.counters["snapshots"] = player.snapshots;
  state.counters["pages"] = double(player.files.size());
}

// Card, driver, library, thread, store and window.
void WholeChainHour(benchmark::State& state) {
  for (auto _ : state) {
    teste2e::Chain chain({"t42:" + kRecording, 0, 1});
    if (chain.OpenResult() != 0) {
      state.SkipWithError(("the card did not open: " + std::to_string(chain.OpenResult())).c_str());
      return;
    }
    chain.player->Play(kHourMs);
    Report(state, *chain.player);
  }
}

// Library, thread, store and window: the hour's packets come from a scripted device a
// minute's worth at a time.
void ThreadOnScriptedDeviceHour(benchmark::State& state) {
  const std::string bytes = RecordingBytes();
  const size_t count = bytes.size() / 42;
  for (auto _ : state) {
    testcapture::Rig rig;
    teste2e::WindowPlayer player(rig.thread);
    size_t next = 0;
    for (int minute = 0; minute < 60; ++minute) {
      for (int64_t i = 0; i < kPacketsPerMinute; ++i, next = (next + 1) % count) {
        uint8_t data[40];
        std::memcpy(data, bytes.data() + next * 42 + 2, 40);
        rig.tele->QueueRaw(static_cast<uint8_t>(bytes[next * 42]),
                           static_cast<uint8_t>(bytes[next * 42 + 1]), data);
      }
      player.Play(60 * 1000);
    }
    Report(state, player);
  }
}

BENCHMARK(WholeChainHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ThreadOnScriptedDeviceHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
