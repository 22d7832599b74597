// Packet intake over the NT link: VornakPacketReady and VornakGetPacket, one packet per
// iteration, against the tele driver with a full ring. A card window on the bus holds 16
// text packets in its slots; whenever the ring runs dry the benchmark raises the card's
// interrupt until the ring is full again (not timed). Each packet costs one ReadFile.
// The target is at least 1,000,000 packets a second.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "air/packet.h"
#include "card_window.h"
#include "nt/kernel.h"
#include "pc/machine.h"
#include "pc/testing/virtual_machine.h"
#include "scripted_card.h"
#include "tele_service.h"
#include "vornak.h"

namespace {

using teletest::kBase;
using teletest::kIrq;
constexpr int kTextSlots = 16;       // lines 6 to 21
constexpr int kFillInterrupts = 62;  // 992 records: as many as the ring of 1000 takes whole

// Slots full of text packets, as the card's firmware leaves them after a field.
void FillSlots(testsupport::ScriptedCard& card) {
  for (int slot = 0; slot < cardwin::kSlotCount; ++slot) {
    TVornakPacket r{};
    const bool text = slot < kTextSlots;
    r.TVLineNum =
        cardwin::CardBitOrder(uint8_t(text ? cardwin::kFirstTextLine + slot : cardwin::kEmptyLine));
    r.FramePos = cardwin::CardBitOrder(text ? 0 : cardwin::kEmptyFramePos);
    r.TTXPacket[0] = air::Hamming84(1 + slot % 7);
    r.TTXPacket[1] = air::Hamming84(slot % 12);
    std::memset(r.TTXPacket + 2, 0x20, 40);
    card.SetRecord(slot, r);
  }
}

const char* const kRegistry =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele]\n"
    "\"Type\"=dword:00000001\n\"Start\"=dword:00000003\n\"ImagePath\"=\"" TELE_DRIVER_FILE
    "\"\n\n"
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele\\Parameters]\n"
    "\"Base\"=dword:000d0000\n\"IRQ\"=dword:0000000a\n";

void BM_PacketReadyAndGetNt(benchmark::State& state) {
  pc::testing::TestMachine machine("[Machine]\nWindows=NT\nClock=real\nRegistry=system.reg\n",
                                   {{"system.reg", kRegistry}, {"system32/KELDRIN.BIN", ""}});
  pc::IsaBus& bus = machine.machine().bus();
  // The loader answers and an empty image needs no block; one thread uses the window.
  testsupport::ScriptedCard window;
  window.noting = false;
  bus.Map(kBase, cardwin::kSize, &window);
  if (nt::LoadService("tele") != 0 || VornakCreateNT() != VORNAK_OPEN_OK) {
    state.SkipWithError("the card did not open");
    bus.Unmap(&window);
    return;
  }
  FillSlots(window);
  auto fill = [&] {
    for (int i = 0; i < kFillInterrupts; ++i) bus.RaiseIrq(kIrq);
  };
  fill();

  DecodedPacket p;
  int64_t bad = 0;
  for (auto _ : state) {
    if (!VornakPacketReady()) {
      state.PauseTiming();
      fill();
      state.ResumeTiming();
    }
    bad += VornakGetPacket(&p) >= 32;
  }
  if (bad) state.SkipWithError("a packet did not decode");
  state.SetItemsProcessed(state.iterations());
  VornakFree();
  nt::UnloadService("tele");
  bus.Unmap(&window);
}
BENCHMARK(BM_PacketReadyAndGetNt)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
