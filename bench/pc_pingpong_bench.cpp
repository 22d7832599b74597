// Two emulated threads in virtual mode bounce a message back and forth with
// PostThreadMessageA and GetMessageA: each round trip is two hand-offs of the machine.
// The target is at least 200,000 round trips a second.
#include <windows.h>

#include <benchmark/benchmark.h>

#include "pc/testing/virtual_machine.h"
#include "pc/thread.h"

namespace {

void BM_MessagePingPong(benchmark::State& state) {
  pc::testing::VirtualMachine vm;
  const DWORD main_id = GetCurrentThreadId();
  pc::Thread echo("echo", [main_id] {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) PostThreadMessageA(main_id, WM_USER, msg.wParam, 0);
  });
  MSG msg;
  WPARAM sent = 0;
  for (auto _ : state) {
    PostThreadMessageA(echo.Id(), WM_USER, ++sent, 0);
    GetMessageA(&msg, nullptr, 0, 0);
    if (msg.wParam != sent) state.SkipWithError("a message came back out of order");
  }
  PostThreadMessageA(echo.Id(), WM_QUIT, 0, 0);
  echo.Join();
  state.counters["round_trips_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MessagePingPong)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
