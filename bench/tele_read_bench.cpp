// ReadFile of one 52-byte record from "\\.\TELE" through the I/O manager and the driver,
// in real time. The ring is refilled by card interrupts outside the timed part.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "card_window.h"
#include "nt/kernel.h"
#include "pc/testing/virtual_machine.h"
#include "scripted_card.h"
#include "tele_requests.h"
#include "tele_service.h"

namespace {

// Holds 18 packets of the first text line in its slots, tagged by slot.
void FillSlots(testsupport::ScriptedCard& card) {
  for (int slot = 0; slot < cardwin::kSlotCount; ++slot)
    card.SetSlot(slot, cardwin::CardBitOrder(cardwin::kFirstTextLine), 0, uint8_t(slot + 1));
}

void BM_ReadFileOfOneRecord(benchmark::State& state) {
  const std::string parameters = teletest::Parameters(teletest::kBase, teletest::kIrq);
  pc::testing::TestMachine vm("[Machine]\nClock=real\n" + teletest::SystemLines(),
                              {{"system.reg", teletest::ServiceRegistry(&parameters)}});
  testsupport::ScriptedCard card;
  card.noting = false;
  pc::Machine::Get().bus().Map(teletest::kBase, cardwin::kSize, &card);
  if (nt::LoadService("tele") != 0) {
    state.SkipWithError("the driver did not start");
    return;
  }
  FillSlots(card);
  HANDLE tele = CreateFileA(::tele::kOpenPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  uint8_t record[52];
  DWORD done = 0;
  int64_t records = 0;
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      for (int i = 0; i < 55; ++i)
        pc::Machine::Get().bus().RaiseIrq(teletest::kIrq);  // 990 records
      left = 990;
      state.ResumeTiming();
    }
    ReadFile(tele, record, sizeof record, &done, nullptr);
    records += done == sizeof record;
    --left;
  }
  if (records != int64_t(state.iterations())) state.SkipWithError("a read found no record");
  state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
  CloseHandle(tele);
  nt::UnloadService("tele");
  pc::Machine::Get().bus().Unmap(&card);
}
BENCHMARK(BM_ReadFileOfOneRecord)->Iterations(4000000)->UseRealTime()->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
