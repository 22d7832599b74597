// Field generation: how many packets a second the air delivers from a recording (the
// card asks for 16 every 20 ms, 800 a second), clean and with bit errors at the edge of
// the capture range; the built-in service for comparison.
#include "air/air.h"

#include <benchmark/benchmark.h>

namespace {

void Fields(benchmark::State& state, const std::string& source, int64_t offsetKHz) {
  air::AirSettings settings;
  settings.baseFolder = AIR_TEST_DATA;
  auto air = air::Air::Build({{"559.25", source, ""}}, settings);
  if (!air) {
    state.SkipWithError(air.error().c_str());
    return;
  }
  int64_t field = 0, packets = 0;
  for (auto _ : state) {
    const air::FieldTime t{field * air::kFieldMicros, field * air::kFieldMicros};
    const air::Field f = air->Receive(559250 + offsetKHz, t);
    benchmark::DoNotOptimize(f.packets.data());
    packets += int64_t(f.packets.size());
    ++field;
  }
  state.SetItemsProcessed(packets);
  state.counters["packets/s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
}

void T42Clean(benchmark::State& state) {
  Fields(state, "t42:bbc1-ceefax-2006-01-22.t42", 0);
}
void T42AtTheEdge(benchmark::State& state) {
  Fields(state, "t42:bbc1-ceefax-2006-01-22.t42", 250);
}
void Builtin(benchmark::State& state) {
  Fields(state, "builtin", 0);
}

BENCHMARK(T42Clean);
BENCHMARK(T42AtTheEdge);
BENCHMARK(Builtin);

}  // namespace
