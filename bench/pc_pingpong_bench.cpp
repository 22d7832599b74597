// Two emulated threads in virtual mode bounce a message back and forth with
// PostThreadMessageA and GetMessageA: each round trip is two hand-offs of the machine.
// The target is at least 200,000 round trips a second.
//
// Threads created through the platform run as fibers on the thread that booted the machine;
// the second benchmark bounces with that thread itself.
#include <windows.h>

#include <benchmark/benchmark.h>

#include "pc/testing/virtual_machine.h"
#include "pc/thread.h"

namespace {

// Answers every message to the thread named in its lParam, until WM_QUIT.
void Echo() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0))
    PostThreadMessageA(static_cast<DWORD>(msg.lParam), WM_USER, msg.wParam, 0);
}

// One ping-pong of state's iterations from the calling thread to `echo`.
void Serve(benchmark::State& state, DWORD echo) {
  const LPARAM self = GetCurrentThreadId();
  MSG msg;
  WPARAM sent = 0;
  for (auto _ : state) {
    PostThreadMessageA(echo, WM_USER, ++sent, self);
    GetMessageA(&msg, nullptr, 0, 0);
    if (msg.wParam != sent) state.SkipWithError("a message came back out of order");
  }
  PostThreadMessageA(echo, WM_QUIT, 0, 0);
  state.counters["round_trips_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PingPongBetweenPlatformThreads(benchmark::State& state) {
  pc::testing::BareMachine vm;
  pc::Thread echo("echo", Echo);
  pc::Thread ping("ping", [&] { Serve(state, echo.Id()); });
  ping.Join();
  echo.Join();
}
BENCHMARK(BM_PingPongBetweenPlatformThreads)->UseRealTime()->MinTime(1.0);

void BM_PingPongWithTheMainThread(benchmark::State& state) {
  pc::testing::BareMachine vm;
  pc::Thread echo("echo", Echo);
  Serve(state, echo.Id());
  echo.Join();
}
BENCHMARK(BM_PingPongWithTheMainThread)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
