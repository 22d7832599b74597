// The library on an emulated PC with the card, over both links: the NT driver on an NT
// machine, the virtual device on a 95 machine. The card's firmware comes from its own
// image, the antenna carries the built-in service at 49.75 MHz.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "card/firmware_image.h"
#include "pc/testing/virtual_machine.h"
#include "vornak.h"
#include "win95/vxd_image.h"

namespace {

enum class Link { VirtualDevice, NtDriver };

constexpr int32_t kStationKHz = 49750;
constexpr int32_t kNothingThereKHz = 200000;

std::string Firmware() {
  const auto image = card::MakeFirmwareImage();
  return std::string(image.begin(), image.end());
}

// The tele service, started with the system, from the driver image of this build.
std::string Registry(uint32_t base) {
  char parameters[96];
  std::snprintf(parameters, sizeof parameters, "\"Base\"=dword:%08x\n\"IRQ\"=dword:0000000a\n",
                base);
  return std::string(
             "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele]\n") +
         "\"Type\"=dword:00000001\n\"Start\"=dword:00000002\n\"ImagePath\"=\"" + TELE_DRIVER_FILE +
         "\"\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele\\Parameters]\n" +
         parameters;
}

class OnCard : public ::testing::TestWithParam<Link> {
 protected:
  // A machine of the link's family with one card; `cardKeys` go into its [Card] section.
  void Boot(const std::string& cardKeys = "Base=0xD0000\nIRQ=10\n",
            pc::testing::TestMachine::Files files = {}) {
    const bool nt = GetParam() == Link::NtDriver;
    files.push_back({"system32/KELDRIN.BIN", Firmware()});
    if (nt)
      files.push_back({"system.reg", Registry(0xD0000)});
    else
      files.push_back({"system32/vornakm.vxd", win95::MakeVxdImage("VORNAKM", 0x7FEE)});
    vm_ = std::make_unique<pc::testing::VirtualMachine>(
        std::string(nt ? "Windows=NT\nRegistry=system.reg\n" : "Windows=95\n") + "[Card]\n" +
            cardKeys + "[Air]\n49.75=builtin\n",
        files);
  }

  void TearDown() override {
    if (vm_) VornakFree();
    vm_.reset();
  }

  int32_t Open() { return GetParam() == Link::NtDriver ? VornakCreateNT() : VornakCreateM(-1); }

  struct Harvest {
    int packets = 0;
    std::set<int32_t> pages;  // page numbers of the headers that decoded
  };

  // Takes packets as the capture thread does for `ms` of emulated time: drain, then 20 ms.
  Harvest Run(int ms) {
    Harvest h;
    const DWORD end = GetTickCount() + DWORD(ms);
    while (GetTickCount() < end) {
      DecodedPacket p;
      while (VornakGetPacket(&p) != VORNAK_ROW_NO_PACKET) {
        ++h.packets;
        if (p.Row == 0) {
          const int32_t page = VornakPageNumFromPacket(&p);
          if (page != VORNAK_NUMBER_ERROR) h.pages.insert(page);
        }
      }
      Sleep(20);
    }
    return h;
  }

  std::unique_ptr<pc::testing::VirtualMachine> vm_;
};

TEST_P(OnCard, ReceivesTheServiceAndLosesItWhenTunedAway) {
  Boot();
  ASSERT_EQ(Open(), VORNAK_OPEN_OK);
  EXPECT_TRUE(VornakTunerPresent());
  VornakPageNumInHex(1);
  VornakSetTuner(kStationKHz);

  const int32_t irqBefore = VornakGetIRQCount();
  const Harvest on = Run(3000);
  const int32_t irqOn = VornakGetIRQCount();
  EXPECT_GT(on.packets, 100);
  EXPECT_GE(irqOn - irqBefore, 100);  // a field every 20 ms
  ASSERT_FALSE(on.pages.empty());
  for (int32_t page : on.pages) {
    EXPECT_GE(page, 0x100);
    EXPECT_LE(page, 0x8FF);
  }

  VornakSetTuner(kNothingThereKHz);
  Run(200);  // what was on its way
  const int32_t irqAway = VornakGetIRQCount();
  const Harvest away = Run(1000);
  EXPECT_EQ(VornakGetIRQCount(), irqAway) << "video while tuned to an empty channel";
  EXPECT_EQ(away.packets, 0);

  VornakSetTuner(kStationKHz);
  const Harvest back = Run(3000);
  EXPECT_GE(VornakGetIRQCount() - irqAway, 100);
  EXPECT_GT(back.packets, 100);
  EXPECT_FALSE(back.pages.empty());
}

// A card that is not where the system looks: on NT the driver's registry points at an
// address where no card sits, so the driver does not load; on the 95 family the device
// of channel 0 finds no card of that channel.
TEST_P(OnCard, CardElsewhere) {
  const bool nt = GetParam() == Link::NtDriver;
  Boot(nt ? "Base=0xE0000\nIRQ=10\n" : "Base=0xD0000\nIRQ=10\nChannel=1\n");
  EXPECT_EQ(Open(), nt ? VORNAK_OPEN_NO_DEVICE : VORNAK_OPEN_NO_CARD);
  VornakFree();
  EXPECT_FALSE(VornakPacketReady());
}

class OnCard95 : public OnCard {};

// Another client holds the channel: the open says so and claims nothing; once the other
// client has gone, the open goes through.
TEST_P(OnCard95, ChannelHeldByAnotherClient) {
  Boot();
  HANDLE other = CreateFileA("\\\\.\\VORNAKM", 0, 0, nullptr, 0, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  uint8_t in[100] = {}, out[100] = {};
  DWORD returned = 0;
  DeviceIoControl(other, 14, in, 100, out, 100, &returned, nullptr);  // claim

  EXPECT_EQ(VornakCreateM(-1), VORNAK_OPEN_CHANNEL_IN_USE);
  VornakFree();
  CloseHandle(other);
  EXPECT_EQ(VornakCreateM(-1), VORNAK_OPEN_OK);
}

// A numbered copy of the device serves the card of its channel.
TEST_P(OnCard95, NumberedCopyServesItsChannel) {
  std::string copy = win95::MakeVxdImage("VORNAK3", win95::DeviceIdOf('3'));
  Boot("Base=0xD0000\nIRQ=10\nChannel=3\n", {{"system32/vornak3.vxd", copy}});
  EXPECT_EQ(VornakCreateM(-1), VORNAK_OPEN_NO_CARD);  // channel 0 has no card
  VornakFree();
  EXPECT_EQ(VornakCreateM(-2), VORNAK_OPEN_NO_DEVICE);
  VornakFree();
  EXPECT_EQ(VornakCreateM(3), VORNAK_OPEN_OK);
}

std::string LinkName(const ::testing::TestParamInfo<Link>& info) {
  return info.param == Link::VirtualDevice ? "VirtualDevice" : "NtDriver";
}

INSTANTIATE_TEST_SUITE_P(Links, OnCard, testing::Values(Link::VirtualDevice, Link::NtDriver),
                         LinkName);
INSTANTIATE_TEST_SUITE_P(Win95, OnCard95, testing::Values(Link::VirtualDevice), LinkName);

}  // namespace
