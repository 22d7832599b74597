// The page store under its two loads: the same subpage received again and again (most
// of what a channel sends), and a full store of every page number being purged; and the
// text of a page's file made from it.
// Memory held is counted by the allocator of this program (usable bytes of live blocks).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "pagestore.h"
#include "pagetext.h"
#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"

namespace {
std::atomic<int64_t> g_liveBytes{0};
}

namespace {

// Every form of new and delete goes through these two, so that no form calls another and
// the compiler sees each block freed the way it was taken.
void* Take(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  g_liveBytes += static_cast<int64_t>(malloc_usable_size(p));
  return p;
}

void Give(void* p) noexcept {
  if (p == nullptr) return;
  g_liveBytes -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(size_t size) {
  return Take(size);
}
void* operator new[](size_t size) {
  return Take(size);
}
void operator delete(void* p) noexcept {
  Give(p);
}
void operator delete[](void* p) noexcept {
  Give(p);
}
void operator delete(void* p, size_t) noexcept {
  Give(p);
}
void operator delete[](void* p, size_t) noexcept {
  Give(p);
}

namespace {

constexpr int kFirstPage = 0x100;
constexpr int kLastPage = 0x899;
constexpr int kSubPages = 5;

// A full subpage as captured: the header and rows 1 to 24.
std::vector<DecodedPacket> Records(int page, int sub, int clock) {
  std::vector<DecodedPacket> rows(25);
  for (int r = 0; r < 25; ++r) {
    rows[r].Magazine = static_cast<uint8_t>(page >> 8 & 7);
    rows[r].Row = static_cast<uint8_t>(r);
    for (int i = 0; i < 40; ++i)
      rows[r].Data[i] = static_cast<uint8_t>(0x80 | (page + sub + r + i));
  }
  rows[0].Data[39] = static_cast<uint8_t>(clock);  // the header's clock changes every time
  return rows;
}

void DrainQueue() {
  while (ChangeQueue->Count > 0) {
    TObject* snapshot = ChangeQueue->ItemAt(0);
    ChangeQueue->DeleteAt(0);
    delete snapshot;
  }
}

struct Queue {
  Queue() { ChangeQueue = new TCollection(100, 10); }
  ~Queue() {
    delete ChangeQueue;
    ChangeQueue = nullptr;
  }
};

void FillStore(TPages& store) {
  for (int page = kFirstPage; page <= kLastPage; ++page)
    for (int sub = 1; sub <= kSubPages; ++sub) {
      std::vector<DecodedPacket> rows = Records(page, sub, 0);
      AddSubPage(&store, new TSubPage(page, sub, 25, rows.data()));
    }
  DrainQueue();
}

void BM_RepeatedSubPage(benchmark::State& state) {
  Queue queue;
  TPages store;
  std::vector<DecodedPacket> rows = Records(0x100, 1, 0);
  AddSubPage(&store, new TSubPage(0x100, 1, 25, rows.data()));
  DrainQueue();
  int clock = 0;
  for (auto _ : state) {
    rows[0].Data[39] = static_cast<uint8_t>(++clock);
    AddSubPage(&store, new TSubPage(0x100, 1, 25, rows.data()));
  }
  if (ChangeQueue->Count != 0) state.SkipWithError("a repetition queued a snapshot");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RepeatedSubPage);

// Filing every subpage of a full channel once (each a change, each queuing a snapshot).
void BM_FillStore(benchmark::State& state) {
  Queue queue;
  int64_t held = 0;
  for (auto _ : state) {
    const int64_t before = g_liveBytes;
    TPages* store = new TPages;
    FillStore(*store);
    held = g_liveBytes - before;
    state.PauseTiming();
    delete store;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kLastPage - kFirstPage + 1) * kSubPages);
  state.counters["bytes_held"] = static_cast<double>(held);
}
BENCHMARK(BM_FillStore)->Unit(benchmark::kMillisecond);

// The purge every 10 s finds nothing expired: the cost of looking at every subpage.
void BM_PurgeFullStoreNothingExpired(benchmark::State& state) {
  Queue queue;
  const int64_t before = g_liveBytes;
  TPages store;
  FillStore(store);
  const int64_t held = g_liveBytes - before;
  for (auto _ : state) PurgePages(&store);
  if (store.Count != kLastPage - kFirstPage + 1) state.SkipWithError("pages went");
  state.SetItemsProcessed(state.iterations());
  state.counters["pages"] = store.Count;
  state.counters["bytes_held"] = static_cast<double>(held);
  // The payload: the packets of every subpage (magazine, row and 40 data bytes each).
  const double payload = double(store.Count) * kSubPages * 25 * sizeof(DecodedPacket);
  state.counters["held/payload"] = double(held) / payload;
  state.counters["target_max"] = 1.5;
}
BENCHMARK(BM_PurgeFullStoreNothingExpired)->Unit(benchmark::kMicrosecond);

// Every subpage has expired: the store empties and every page queues its last snapshot.
void BM_PurgeFullStoreAllExpired(benchmark::State& state) {
  Queue queue;
  for (auto _ : state) {
    state.PauseTiming();
    TPages store;
    FillStore(store);
    pc::Sleep(11LL * 60 * 1000 * 1000);
    state.ResumeTiming();
    PurgePages(&store);
    state.PauseTiming();
    if (store.Count != 0) state.SkipWithError("pages stayed");
    DrainQueue();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PurgeFullStoreAllExpired)->Unit(benchmark::kMillisecond);

// A page of five full subpages of text becomes its file's text: every snapshot the window
// takes is rendered so.
void BM_RenderPage(benchmark::State& state) {
  Queue queue;
  TPages store;
  for (int sub = 1; sub <= kSubPages; ++sub) {
    std::vector<DecodedPacket> rows = Records(0x100, sub, 0);
    for (DecodedPacket& row : rows)
      for (uint8_t& byte : row.Data) {
        const uint8_t c = static_cast<uint8_t>(0x20 + (byte & 0x7F) % 0x5F);  // printable
        byte = static_cast<uint8_t>(c | (__builtin_parity(c) ? 0 : 0x80));    // odd parity
      }
    AddSubPage(&store, new TSubPage(0x100, sub, 25, rows.data()));
  }
  DrainQueue();
  size_t size = 0;
  for (auto _ : state) size += RenderPage(store.Page(0)).size();
  benchmark::DoNotOptimize(size);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderPage);

}  // namespace

// The store runs on an emulated PC with a virtual clock, as in the tests.
int main(int argc, char** argv) {
  pc::testing::VirtualMachine vm;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
