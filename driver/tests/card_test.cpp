// The driver on the emulated Vornak card: started at boot from the registry, the card's
// firmware downloaded through the window requests the way the receiver library does it,
// packets captured from the air, and unload while the card streams.
#include "card/firmware_image.h"
#include "pc/clock.h"
#include "tele_fixture.h"

namespace {

using namespace teletest;

class Window {
 public:
  explicit Window(Tele& tele) : tele_(tele) {}
  void Write(uint32_t address, uint8_t value) {
    uint8_t in[9];
    const tele::InStruct header{address, 1};
    std::memcpy(in, &header, 8);
    in[8] = value;
    ASSERT_EQ(tele_.Control(tele::IOCTL_TELE_SET_DATA, in, 9, nullptr, 0), 0);
  }
  uint8_t Read(uint32_t address) {
    const tele::InStruct in{address, 1};
    uint8_t out[4] = {};
    EXPECT_EQ(tele_.Control(tele::IOCTL_TELE_GET_DATA, &in, 8, out, 4), 1);
    return out[0];
  }

 private:
  Tele& tele_;
};

// Reset, loader test and download in blocks of up to 200 groups with the handshake.
bool StartCard(Window& w) {
  w.Write(cardwin::kReset, cardwin::kResetHold);
  pc::Sleep(1000000);
  w.Write(cardwin::kReset, cardwin::kResetRelease);
  pc::Sleep(1000000);
  if (w.Read(cardwin::kLoaderMailbox) != cardwin::kLoaderReady) return false;
  const std::vector<uint8_t> image = card::MakeFirmwareImage();
  for (size_t at = 0; at + 3 <= image.size();) {
    int groups = 0;
    for (uint32_t next = cardwin::kFirmwareBlock;
         groups < cardwin::kMaxGroupsPerBlock && at + 3 <= image.size(); ++groups)
      for (int i = 0; i < 3; ++i) w.Write(next++, image[at++]);
    w.Write(cardwin::kLoaderMailbox, cardwin::CardBitOrder(uint8_t(groups)));
    bool taken = false;
    for (int poll = 0; poll < 10 && !taken; ++poll) {
      pc::Sleep(200000);
      taken = w.Read(cardwin::kLoaderMailbox) == cardwin::kBlockTaken;
    }
    if (!taken) return false;
  }
  w.Write(cardwin::kLoaderMailbox, cardwin::kEndOfDownload);
  return true;
}

TEST(TeleOnTheCard, CapturesFromTheAirAndUnloadsWhileStreaming) {
  const std::string parameters = Parameters(kBase, kIrq);
  pc::testing::VirtualMachine vm(
      SystemLines() + "[Card]\nBase=0xD0000\nIRQ=10\n[Air]\n49.75=builtin\n",
      {{"system.reg", ServiceRegistry(&parameters, 2)}});
  ASSERT_TRUE(nt::ServiceLoaded("tele")) << nt::DebugOutput();
  {
    Tele tele;
    ASSERT_TRUE(tele.ok());
    Window window(tele);
    ASSERT_TRUE(StartCard(window));
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, tele::kEventLeaf);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_OBJECT_0);
    CloseHandle(event);
    const uint32_t before = tele.Info().INT_Count;
    pc::Sleep(1000000);
    EXPECT_NEAR(int(tele.Info().INT_Count - before), 50, 3) << "one interrupt per field";
    // Records come out as the card wrote them: line numbers 6 to 21 in its bit order.
    uint8_t record[52];
    int records = 0;
    while (tele.Read(record, 52) == 52) {
      const int line = cardwin::CardBitOrder(record[0]);
      ASSERT_TRUE(line >= 6 && line <= 21) << line;
      ++records;
    }
    EXPECT_GT(records, 100);
  }
  ASSERT_TRUE(nt::UnloadService("tele"));
  EXPECT_TRUE(nt::VerifierFindings().empty());
  EXPECT_FALSE(nt::ObjectExists(tele::kDeviceName));
  EXPECT_EQ(nt::PoolInUse(), 0u);
  // Withdrawn and reset: the next start finds the card and claims the same resources.
  EXPECT_EQ(nt::LoadService("tele"), 0);
}

}  // namespace
