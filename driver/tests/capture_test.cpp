// The capture path: which slots the interrupt routine keeps, how the ring fills, wraps
// and overflows, and the named event pulsed once per interrupt.
#include <optional>

#include <ntddk.h>

#include "pc/clock.h"
#include "pc/thread.h"
#include "tele_fixture.h"

namespace {

using namespace teletest;

class Capture : public LoadedTele {
 protected:
  // One interrupt with `good` accepted slots tagged from `first_tag` on.
  void Interrupt(int good, uint8_t first_tag = 1) {
    m_.card.ClearSlots();
    for (int i = 0; i < good; ++i) m_.card.SetSlot(i, kLine6, kFrameOk, uint8_t(first_tag + i));
    m_.Interrupt();
  }
  // The tag of the next record read, 0 when none was waiting.
  int NextTag() {
    uint8_t record[52] = {};
    const int n = tele_->Read(record, sizeof record);
    EXPECT_TRUE(n == 0 || n == 52);
    return n == 52 ? record[2] : 0;
  }
};

struct SlotCase {
  uint8_t line_raw, frame_raw;
  bool kept;
};

// Lines 6 to 21 are kept and frame position 15 is dropped, both read in reversed bit
// order; kept records come out byte for byte, in slot order.
TEST_F(Capture, KeepsLines6To21AndDropsFramePosition15) {
  const SlotCase cases[] = {
      {0x60, 0x00, true},   // line 6
      {0xA8, 0x00, true},   // line 21
      {0xA0, 0x00, false},  // line 5
      {0x68, 0x00, false},  // line 22
      {0x60, 0xF0, false},  // frame position 15
      {0x60, 0x0F, true},   // frame position 240
  };
  m_.card.ClearSlots();
  for (int i = 0; i < 6; ++i)
    m_.card.SetSlot(i, cases[i].line_raw, cases[i].frame_raw, uint8_t(10 + i));
  m_.Interrupt();
  for (int i = 0; i < 6; ++i) {
    if (!cases[i].kept) continue;
    uint8_t record[52];
    ASSERT_EQ(tele_->Read(record, 52), 52) << "slot " << i;
    EXPECT_EQ(record[0], cases[i].line_raw);
    EXPECT_EQ(record[1], cases[i].frame_raw);
    for (int b = 2; b < 52; ++b) ASSERT_EQ(record[b], 10 + i) << "slot " << i << " byte " << b;
  }
  EXPECT_EQ(NextTag(), 0);
  EXPECT_EQ(tele_->Info().INT_Count, 1u);
}

// The interrupt is acknowledged by ten reads of each acknowledge byte and counted even
// when no slot is kept; the event is pulsed either way, and a user-mode program that waits
// on it by its name wakes.
TEST_F(Capture, AnInterruptWithNothingToKeepIsCountedAndSignalled) {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, tele::kEventLeaf);
  ASSERT_NE(event, nullptr);
  const int acks = m_.card.Acks();
  DWORD woke = WAIT_FAILED;
  pc::Thread waiter("event waiter", [&] { woke = WaitForSingleObject(event, INFINITE); });
  pc::Sleep(1000);  // the waiter is waiting
  Interrupt(0);
  EXPECT_TRUE(waiter.Join(pc::DeadlineAfter(1000)));
  EXPECT_EQ(woke, WAIT_OBJECT_0);
  EXPECT_EQ(m_.card.Acks() - acks, 20);
  const tele::InfoStruct info = tele_->Info();
  EXPECT_EQ(info.INT_Count, 1u);
  EXPECT_EQ(info.InSize, 0u);
  EXPECT_EQ(info.InPos, 0u);
  // A pulse leaves the event non-signalled: a later wait waits for the next interrupt.
  EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
  // With another object, the one that was signalled is named.
  HANDLE again = OpenEventA(SYNCHRONIZE, FALSE, tele::kEventLeaf);
  const HANDLE both[] = {again, event};
  pc::Thread late("late interrupt", [&] {
    pc::Sleep(1000);
    Interrupt(0);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "NoSuchEvent"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// With 999 records held, the first of five good slots fills the ring; the rest are dropped
// and the oldest records kept.
TEST_F(Capture, AFullRingKeepsItsOldestRecordsAndSaysSo) {
  for (int i = 0; i < 55; ++i) Interrupt(18, 1);  // 990 records
  Interrupt(9, 100);                              // 999
  EXPECT_EQ(tele_->Info().InSize, 999u);
  Interrupt(5, 200);
  tele::InfoStruct info = tele_->Info();
  EXPECT_EQ(info.InSize, 1000u);
  EXPECT_EQ(info.Overflow, 1u);
  EXPECT_EQ(info.InPos, 0u);
  // Full at the start of an interrupt: nothing is stored, but it is counted.
  Interrupt(18, 50);
  info = tele_->Info();
  EXPECT_EQ(info.InSize, 1000u);
  EXPECT_EQ(info.INT_Count, 58u);
  // A read takes the oldest and clears the overflow.
  EXPECT_EQ(NextTag(), 1);
  info = tele_->Info();
  EXPECT_EQ(info.Overflow, 0u);
  EXPECT_EQ(info.InSize, 999u);
  for (int i = 1; i < 990; ++i) NextTag();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(NextTag(), 100 + i);
  EXPECT_EQ(NextTag(), 200);
  EXPECT_EQ(NextTag(), 0);
}

// The write index wraps from 999 to 0 and reads follow it around.
TEST_F(Capture, TheRingWrapsAround) {
  for (int round = 0; round < 111; ++round) {  // 999 records written and read
    Interrupt(9, uint8_t(round));
    for (int i = 0; i < 9; ++i) ASSERT_EQ(NextTag(), uint8_t(round + i));
  }
  EXPECT_EQ(tele_->Info().InPos, 999u);
  Interrupt(2, 7);
  const tele::InfoStruct info = tele_->Info();
  EXPECT_EQ(info.InPos, 1u);
  EXPECT_EQ(info.OutPos, 999u);
  EXPECT_EQ(NextTag(), 7);
  EXPECT_EQ(NextTag(), 8);
  EXPECT_EQ(tele_->Info().OutPos, 1u);
}

// The timer ticking with no reset in progress says so once and stops itself.
TEST_F(Capture, ATimerTickWithoutAResetStopsTheTimer) {
  nt::ClearDebugOutput();
  IoStartTimer(static_cast<PDEVICE_OBJECT>(nt::testing::DeviceObjectOf(tele::kDeviceName)));
  pc::Sleep(3000000);
  EXPECT_EQ(nt::DebugOutput(), "Tele: In timer ???\n");
}

}  // namespace
