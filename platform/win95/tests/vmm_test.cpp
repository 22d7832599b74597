// The 95 family's loading of the Vornak virtual device and the device's service of its
// card: card memory through the bus, its packet buffer, its interrupt count, and the
// channel held by one client at a time.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "card_window.h"
#include "pc/testing/virtual_machine.h"
#include "scripted_card.h"
#include "vxd_requests.h"
#include "win95/vxd_image.h"

namespace {

using pc::testing::VirtualMachine;

const std::string kMaster = win95::MakeVxdImage(vxd::kMasterName, win95::kMasterDeviceId);

// A 95 machine whose card is served on `channel`.
std::string Profile(int channel) {
  return "Windows=95\n[Card]\nBase=0xD0000\nIRQ=10\nChannel=" + std::to_string(channel) +
         "\n[Air]\n49.75=builtin\n";
}

HANDLE OpenVxd(const std::string& name) {
  return CreateFileA(("\\\\.\\" + name).c_str(), 0, 0, nullptr, 0, 0, nullptr);
}

// One exchange with 100-byte blocks, as the library makes it.
struct Exchange {
  uint8_t in[100] = {};
  uint8_t out[100] = {};
  DWORD returned = 0;
  BOOL ok = FALSE;

  Exchange(HANDLE h, DWORD function, uint16_t address = 0, uint8_t value = 0) {
    in[0] = uint8_t(address);
    in[1] = uint8_t(address >> 8);
    in[2] = value;
    ok = DeviceIoControl(h, function, in, 100, out, 100, &returned, nullptr);
  }
};

TEST(Vmm95, LoadsOnlyAnImageThatAgreesWithTheNameOpened) {
  std::string clone2 = kMaster;
  for (size_t at = clone2.find("VORNAKM"); at != std::string::npos; at = clone2.find("VORNAKM"))
    clone2[at + 6] = '2';
  for (size_t at = clone2.find("\xEE\x7F"); at != std::string::npos; at = clone2.find("\xEE\x7F"))
    clone2[at] = char(0xF0);
  VirtualMachine vm(Profile(0), {{"system32/VornakM.vxd", kMaster},
                                 {"system32/vornak2.vxd", clone2},
                                 {"system32/vornak3.vxd", clone2},  // says it is VORNAK2
                                 {"system32/vornak4.vxd", "not an image"}});
  struct Case {
    const char* name;
    bool opens;
  };
  const Case cases[] = {{"VORNAKM", true},   {"vornakm", true},  {"VORNAK2", true},
                        {"VORNAK3", false},  {"VORNAK4", false}, {"VORNAK5", false},
                        {"VORNAK-2", false}, {"TELE", false}};
  for (const Case& c : cases) {
    SetLastError(0);
    HANDLE h = OpenVxd(c.name);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.name;
    if (h == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND)) << c.name;
    else
      CloseHandle(h);
  }
}

// Programs open virtual devices with creation disposition 0, which only the 95 family
// takes; NT wants OPEN_EXISTING and has no such device anyway.
TEST(Vmm95, NtFamilyHasNoVirtualDevices) {
  VirtualMachine vm("Windows=NT\n[Card]\n", {{"system32/vornakm.vxd", kMaster}});
  EXPECT_EQ(OpenVxd("VORNAKM"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateFileA("\\\\.\\VORNAKM", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Vmm95, ServesTheCardOfItsChannelOrNone) {
  for (int channel : {0, 1}) {
    SCOPED_TRACE(channel);
    VirtualMachine vm(Profile(channel), {{"system32/vornakm.vxd", kMaster}});
    HANDLE h = OpenVxd("VORNAKM");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The card's loader answers at power-on; a channel without a card reads like an empty bus.
    EXPECT_EQ(Exchange(h, vxd::kReadCardByte, cardwin::kLoaderMailbox).out[0],
              channel == 0 ? cardwin::kLoaderReady : 0xFF);
    Exchange(h, vxd::kWriteCardByte, 0x123, 0x5A);
    EXPECT_EQ(Exchange(h, vxd::kReadCardByte, 0x123).out[0], channel == 0 ? 0x5A : 0xFF);
    CloseHandle(h);
  }
}

TEST(Vmm95, ChannelIsHeldByOneClientUntilReleasedOrClosed) {
  VirtualMachine vm(Profile(0), {{"system32/vornakm.vxd", kMaster}});
  HANDLE first = OpenVxd("VORNAKM");
  HANDLE second = OpenVxd("VORNAKM");
  EXPECT_EQ(Exchange(second, vxd::kInUse).out[0], 0);
  Exchange(first, vxd::kClaim);
  EXPECT_EQ(Exchange(first, vxd::kInUse).out[0], 0);  // its own claim is no obstacle
  EXPECT_EQ(Exchange(second, vxd::kInUse).out[0], 1);
  Exchange(second, vxd::kRelease);  // not its channel to give back
  EXPECT_EQ(Exchange(second, vxd::kInUse).out[0], 1);
  Exchange(first, vxd::kRelease);
  EXPECT_EQ(Exchange(second, vxd::kInUse).out[0], 0);

  Exchange(second, vxd::kClaim);
  CloseHandle(second);  // a client that goes away gives the channel back
  EXPECT_EQ(Exchange(first, vxd::kInUse).out[0], 0);
  CloseHandle(first);
}

// A scripted card installed as the profile's [Card] would be, on line 10.
struct ScriptedCardOnLine10 {
  ScriptedCardOnLine10() {
    pc::Machine::Get().bus().MapCard("Card", {0xD0000, cardwin::kSize, 10}, &card);
  }
  ~ScriptedCardOnLine10() { pc::Machine::Get().bus().Unmap(&card); }
  testsupport::ScriptedCard card;
};

TEST(Vmm95, InterruptFillsTheBufferWithTheTextSlots) {
  VirtualMachine vm("Windows=95\n", {{"system32/vornakm.vxd", kMaster}});
  ScriptedCardOnLine10 installed;
  HANDLE h = OpenVxd("VORNAKM");
  Exchange(h, vxd::kClaim);
  // Slot 1 carries line 7, slot 2 line 30 (not a text line), slot 3 is marked empty; the
  // rest are empty too.
  const uint8_t kFirstField = cardwin::CardBitOrder(0);
  installed.card.SetSlot(1, cardwin::CardBitOrder(7), kFirstField, 0xA7);
  installed.card.SetSlot(2, cardwin::CardBitOrder(30), kFirstField, 0xB0);
  installed.card.SetSlot(3, cardwin::CardBitOrder(cardwin::kEmptyLine),
                         cardwin::CardBitOrder(cardwin::kEmptyFramePos), 0xC0);
  EXPECT_EQ(Exchange(h, vxd::kFetchPacket).returned, 0u);

  vm.machine().bus().RaiseIrq(10);
  vm.machine().bus().RaiseIrq(11);  // another card's line
  Exchange got(h, vxd::kFetchPacket);
  ASSERT_EQ(got.returned, vxd::kPacketRecordSize);
  EXPECT_EQ(got.out[0], cardwin::CardBitOrder(7));  // handed on as the card wrote it
  EXPECT_EQ(got.out[6], 0xA7);
  EXPECT_EQ(installed.card.Acks(), 2);
  EXPECT_EQ(Exchange(h, vxd::kFetchPacket).returned, 0u);
  Exchange count(h, vxd::kGetIrqCount);
  EXPECT_EQ(count.returned, 4u);
  EXPECT_EQ(count.out[0], 1);

  // The buffer holds 1000 packets; what comes on top of them is lost.
  for (int i = 0; i < 1001; ++i) vm.machine().bus().RaiseIrq(10);
  int fetched = 0;
  while (Exchange(h, vxd::kFetchPacket).returned == 52) ++fetched;
  EXPECT_EQ(fetched, 1000);
  Exchange later(h, vxd::kGetIrqCount);
  EXPECT_EQ(later.out[0] | later.out[1] << 8, 1002);
  CloseHandle(h);
}

}  // namespace
