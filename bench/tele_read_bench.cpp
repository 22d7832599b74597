// ReadFile of one 52-byte record from "\\.\TELE" through the I/O manager and the driver,
// in real time. The ring is refilled by card interrupts outside the timed part.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "cardwin.h"
#include "nt/kernel.h"
#include "pc/testing/virtual_machine.h"

namespace {

// Keeps what is written, answers like the loader after a reset, and holds 18 packets of
// line 6 in its slots.
class FullCard : public pc::IsaWindow {
 public:
  FullCard() {
    for (int slot = 0; slot < cardwin::kSlotCount; ++slot) {
      uint8_t* p = memory_ + cardwin::SlotAddress(slot);
      std::memset(p, slot + 1, cardwin::kSlotSize);
      p[0] = 0x60;  // line 6 in the card's bit order
      p[1] = 0x00;
    }
  }
  uint8_t Read(uint32_t offset) override { return memory_[offset]; }
  void Write(uint32_t offset, uint8_t value) override {
    if (offset == cardwin::kReset && value == cardwin::kResetRelease) return;  // slots stay as they are
    if (offset != cardwin::kReset) memory_[offset] = value;
  }

 private:
  uint8_t memory_[cardwin::kSize] = {};
};

const char* const kRegistry =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele]\n"
    "\"Start\"=dword:00000003\n\"ImagePath\"=\"System32\\\\drivers\\\\tele.sys\"\n\n"
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele\\Parameters]\n"
    "\"Base\"=dword:000d0000\n\"IRQ\"=dword:0000000a\n";

void BM_ReadFileOfOneRecord(benchmark::State& state) {
  pc::testing::TestMachine vm(std::string("[Machine]\nClock=real\nSystemDir=") + TELE_SYSTEM_DIR +
                                  "\nRegistry=system.reg\n",
                              {{"system.reg", kRegistry}});
  FullCard card;
  pc::Machine::Get().bus().Map(0xD0000, cardwin::kSize, &card);
  // The card answers the driver's presence test once it is mapped.
  card.Write(cardwin::kLoaderMailbox, cardwin::kLoaderReady);
  if (nt::LoadService("tele") != 0) {
    state.SkipWithError("the driver did not start");
    return;
  }
  card.Write(cardwin::kLoaderMailbox, 0x60);  // back to a packet of line 6
  HANDLE tele = CreateFileA("\\\\.\\TELE", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  uint8_t record[52];
  DWORD done = 0;
  int64_t records = 0;
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      for (int i = 0; i < 55; ++i) pc::Machine::Get().bus().RaiseIrq(10);  // 990 records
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
BENCHMARK(BM_ReadFileOfOneRecord)->Iterations(4000000)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
