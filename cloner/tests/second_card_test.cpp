// A copy made by the cloner's own code serves a second card: a 95 machine with two cards,
// each on its own base and interrupt line, and two stations on the air. The receiver
// library opens channel 2 through vornak2.vxd and receives what the second card is tuned
// to, while the master device keeps serving the first card.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "card/card_part.h"
#include "card/firmware_image.h"
#include "clonefiles.h"
#include "pc/testing/virtual_machine.h"
#include "vornak.h"
#include "vxdclone.h"

namespace {

constexpr int32_t kBuiltinKHz = 49750;  // the built-in Czech service
constexpr int32_t kCeefaxKHz = 615250;  // a recording of BBC Ceefax

std::string Firmware() {
  const auto image = card::MakeFirmwareImage();
  return std::string(image.begin(), image.end());
}

// The build's master beside the programs, copied to the machine's system folder.
std::string Master() {
  std::string master;
  EXPECT_TRUE(ReadWholeFile(VORNAKM_VXD_FILE, master));
  return master;
}

class SecondCard : public ::testing::Test {
 protected:
  SecondCard()
      : vm_("Windows=95\n"
            "[Card]\nBase=0xD0000\nIRQ=10\nChannel=0\n"
            "[Card2]\nBase=0xD4000\nIRQ=11\nChannel=2\n"
            "[Air]\n49.75=builtin\n615.25=t42:" TEST_DATA "/bbc1-ceefax-2006-01-22.t42\n",
            {{"system32/KELDRIN.BIN", Firmware()}}) {
    // Read with the cloner's code, whose files go through the machine's system calls.
    pc::testing::WriteFile(vm_.Path("system32/vornakm.vxd"), Master());
  }
  ~SecondCard() override { VornakFree(); }

  // The first words of the header rows (the station's name) received in `ms` of emulated
  // time, taking packets as the capture thread does: drain, then 20 ms.
  static std::set<std::string> Stations(int ms) {
    std::set<std::string> names;
    const DWORD end = GetTickCount() + DWORD(ms);
    while (GetTickCount() < end) {
      DecodedPacket p;
      while (VornakGetPacket(&p) != VORNAK_ROW_NO_PACKET) {
        if (p.Row != 0) continue;
        std::string text;
        for (int i = 8; i < 40 && VornakFromParity(p.Data[i]) > ' '; ++i)
          text += char(VornakFromParity(p.Data[i]));
        if (!text.empty()) names.insert(text);  // some headers carry no text
      }
      Sleep(20);
    }
    return names;
  }

  static int64_t TunedKHz(int card) { return card::FindCard(card)->TunedKHz().value_or(0); }

  pc::testing::VirtualMachine vm_;
};

TEST_F(SecondCard, OpensChannel2ThroughTheCopyAndReceivesItsStation) {
  EXPECT_EQ(VornakCreateM(2), VORNAK_OPEN_NO_DEVICE);  // no copy yet
  VornakFree();

  const std::string master = Master();
  std::string copy = master;
  ASSERT_EQ(PatchImage(copy, '2'), ClonePatch::Patched);
  ASSERT_TRUE(WriteFileReplacing(vm_.Path("system32/vornak2.vxd"), copy));
  // Six names and the low byte of two identifiers.
  int differing = 0;
  for (size_t i = 0; i < master.size(); ++i) differing += master[i] != copy[i];
  EXPECT_EQ(differing, 8);

  ASSERT_EQ(VornakCreateM(2), VORNAK_OPEN_OK);
  EXPECT_EQ(Stations(2000), std::set<std::string>{"VLTAVA"});  // where the tuner powered on
  VornakSetTuner(kCeefaxKHz);
  Stations(200);  // what was on its way
  EXPECT_EQ(Stations(3000), std::set<std::string>{"CEEFAX"});
  EXPECT_EQ(TunedKHz(2), kCeefaxKHz);
  EXPECT_EQ(TunedKHz(1), kBuiltinKHz);

  // The channel is this program's already; the open that holds it goes on.
  EXPECT_EQ(VornakCreateM(2), VORNAK_OPEN_CHANNEL_IN_USE);
  EXPECT_EQ(Stations(1000), std::set<std::string>{"CEEFAX"});

  VornakFree();
  ASSERT_EQ(VornakCreateM(-1), VORNAK_OPEN_OK);
  EXPECT_EQ(Stations(2000), std::set<std::string>{"VLTAVA"});
  EXPECT_EQ(TunedKHz(2), kCeefaxKHz);
}

}  // namespace
