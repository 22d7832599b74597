// The device's interrupt routine and a client share the packet buffer and the interrupt
// count. Here they run truly at once (real clock): a thread raises the card's line again
// and again while the client empties the buffer. Nothing is counted twice or lost beyond
// what the full buffer turned away.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "card_window.h"
#include "pc/testing/virtual_machine.h"
#include "pc/thread.h"
#include "scripted_card.h"
#include "vxd_requests.h"
#include "win95/vxd_image.h"

namespace {

constexpr int kInterrupts = 3000;

uint32_t Call(HANDLE h, DWORD function, uint8_t* out, uint16_t address = 0, uint8_t value = 0) {
  uint8_t in[100] = {uint8_t(address), uint8_t(address >> 8), value};
  DWORD returned = 0;
  DeviceIoControl(h, function, in, 100, out, 100, &returned, nullptr);
  return returned;
}

TEST(VxdInterruptRace, ClientDrainsWhileTheCardInterrupts) {
  pc::testing::TestMachine vm(
      "[Machine]\nWindows=95\nClock=real\n",
      {{"system32/vornakm.vxd", win95::MakeVxdImage(vxd::kMasterName, win95::kMasterDeviceId)}});
  // A card installed as the profile's [Card] would be; slot 1 carries one text packet
  // (line 7), the others are empty.
  testsupport::ScriptedCard card;
  vm.machine().bus().MapCard("Card", {0xD0000, cardwin::kSize, 10}, &card);
  card.SetSlot(1, cardwin::CardBitOrder(7), 0, 0x77);
  HANDLE h = CreateFileA("\\\\.\\VORNAKM", 0, 0, nullptr, 0, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  uint8_t out[100];
  Call(h, vxd::kClaim, out);

  std::atomic<bool> done{false};
  pc::Thread interrupts("interrupts", [&] {
    for (int i = 0; i < kInterrupts; ++i) vm.machine().bus().RaiseIrq(10);
    done = true;
  });
  int fetched = 0;
  for (;;) {
    const bool finished = done.load();
    if (Call(h, vxd::kFetchPacket, out) == vxd::kPacketRecordSize) {
      EXPECT_EQ(out[0], cardwin::CardBitOrder(7));
      ++fetched;
    } else if (finished) {
      break;
    }
  }
  interrupts.Join();
  Call(h, vxd::kGetIrqCount, out);
  EXPECT_EQ(uint32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24), uint32_t(kInterrupts));
  EXPECT_GE(fetched, 1000);  // at least a full buffer's worth
  EXPECT_LE(fetched, kInterrupts);
  CloseHandle(h);
  vm.machine().bus().Unmap(&card);
}

}  // namespace
