// The device links: which device each open asks for, what the opens and VornakFree send,
// packet intake through the holding slot, and the interrupt count.
#include <gtest/gtest.h>

#include <cstring>

#include "card_window.h"
#include "fake_link.h"
#include "tele_requests.h"
#include "vxd_requests.h"

namespace {

using linktest::Link;
using linktest::LinkFixture;
using linktest::Record;

class Opens : public LinkFixture {
 protected:
  void SetUp() override { Boot(); }
};

class OpensOnWin95 : public Opens {};

TEST_P(OpensOnWin95, ChannelNumberNamesTheDevice) {
  struct Case {
    int32_t channel;
    const char* device;
  };
  const Case cases[] = {{-1, "VORNAKM"}, {3, "VORNAK3"}, {-2, "VORNAK-2"}, {0, "VORNAK0"}};
  devices.clear();  // nothing answers: every open fails after asking
  for (const Case& c : cases) {
    asked.clear();
    EXPECT_EQ(VornakCreateM(c.channel), VORNAK_OPEN_NO_DEVICE) << c.channel;
    EXPECT_EQ(asked, std::vector<std::string>{c.device});
    VornakFree();
  }
  EXPECT_TRUE(card.Writes().empty());
}

TEST_P(OpensOnWin95, OpenedChannelIsReportedAndNeitherStartedNorClaimed) {
  vxd->inUse = true;
  EXPECT_EQ(VornakCreateM(-1), VORNAK_OPEN_CHANNEL_IN_USE);
  EXPECT_EQ(vxd->functions, std::vector<DWORD>{vxd::kInUse});
  EXPECT_TRUE(card.Writes().empty());
  EXPECT_FALSE(vxd->closed);  // the handle stays open until VornakFree
  VornakFree();
  EXPECT_EQ(vxd->functions, std::vector<DWORD>{vxd::kInUse});  // no release
  EXPECT_TRUE(vxd->closed);
}

TEST_P(OpensOnWin95, ChannelIsClaimedOnlyAfterAStartAndReleasedByFree) {
  ASSERT_EQ(VornakCreateM(-1), VORNAK_OPEN_OK);
  EXPECT_EQ(vxd->functions.front(), vxd::kInUse);
  EXPECT_EQ(vxd->functions.back(), vxd::kClaim);
  EXPECT_EQ(std::count(vxd->functions.begin(), vxd->functions.end(), DWORD(vxd::kClaim)), 1);
  vxd->functions.clear();
  VornakFree();
  EXPECT_EQ(vxd->functions, std::vector<DWORD>{vxd::kRelease});
  EXPECT_TRUE(vxd->closed);
  vxd->functions.clear();
  VornakFree();  // nothing left to release or close
  EXPECT_TRUE(vxd->functions.empty());
}

class OpensOnNt : public Opens {};

TEST_P(OpensOnNt, DriverNotLoadedIsReportedWithoutAnyRequest) {
  devices.clear();
  EXPECT_EQ(VornakCreateNT(), VORNAK_OPEN_NO_DEVICE);
  EXPECT_EQ(asked, std::vector<std::string>{"TELE"});
  VornakFree();
  EXPECT_TRUE(card.Writes().empty());
}

// Every failed start-up leaves the device open for VornakFree, which closes it and sends
// no release: nothing was claimed.
TEST_P(Opens, FreeAfterEachFailedStartupClosesWithoutRelease) {
  struct Case {
    const char* what;
    bool present;
    const std::string* image;
    int answerOnPoll;
    int32_t result;
  };
  const std::string threeBytes = "abc";
  const Case cases[] = {
      {"no card", false, &threeBytes, 1, VORNAK_OPEN_NO_CARD},
      {"no image", true, nullptr, 1, VORNAK_OPEN_IMAGE_ERROR},
      {"block not taken", true, &threeBytes, 0, VORNAK_OPEN_DOWNLOAD_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    card.Reset();
    card.present = c.present;
    card.answerOnPoll = c.answerOnPoll;
    Boot(c.image);
    EXPECT_EQ(Open(), c.result);
    EXPECT_FALSE(closed());
    VornakFree();
    EXPECT_TRUE(closed());
    if (GetParam() == Link::VirtualDevice) {
      EXPECT_EQ(std::count(vxd->functions.begin(), vxd->functions.end(), DWORD(vxd::kClaim)), 0);
      EXPECT_EQ(std::count(vxd->functions.begin(), vxd->functions.end(), DWORD(vxd::kRelease)), 0);
    }
    // The library keeps working: a fresh open starts the card.
    card.present = true;
    card.answerOnPoll = 1;
    EXPECT_EQ(Open(), c.image ? VORNAK_OPEN_OK : VORNAK_OPEN_IMAGE_ERROR);
  }
}

TEST_P(Opens, CreateDOpensNothingAndLeavesTheOpenDeviceAlone) {
  ASSERT_EQ(Open(), VORNAK_OPEN_OK);
  asked.clear();
  const int before = requests();
  EXPECT_EQ(VornakCreateD(0, 0), VORNAK_OPEN_NO_DEVICE);
  EXPECT_EQ(VornakCreateD(-1, 12345), VORNAK_OPEN_NO_DEVICE);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(requests(), before);
  card.QueuePacket(Record(0x15, 0x15));
  EXPECT_TRUE(VornakPacketReady());
}

TEST_P(Opens, OpenSetsThePageNumberFormBackToDecimal) {
  VornakPageNumInHex(1);
  ASSERT_EQ(Open(), VORNAK_OPEN_OK);
  DecodedPacket header{};
  header.Magazine = 1;
  header.Data[0] = header.Data[1] = 0x15;  // page 100
  EXPECT_EQ(VornakPageNumFromPacket(&header), 100);
}

// A second open without VornakFree gives back the first device before it opens another:
// always on NT, on the 95 family when the second open names another channel.
TEST_P(Opens, SecondOpenOfAnotherDeviceReleasesTheFirst) {
  ASSERT_EQ(Open(), VORNAK_OPEN_OK);
  const auto firstVxd = vxd;
  const auto firstTele = tele;
  vxd = std::make_shared<linktest::FakeVxd>(card);
  tele = std::make_shared<linktest::FakeTele>(cardShared);
  devices = {{tele::kOpenLeaf, tele}, {"VORNAK2", vxd}};
  const bool win95 = GetParam() == Link::VirtualDevice;
  ASSERT_EQ(win95 ? VornakCreateM(2) : VornakCreateNT(), VORNAK_OPEN_OK);
  if (win95) {
    EXPECT_TRUE(firstVxd->closed);
    EXPECT_EQ(firstVxd->functions.back(), vxd::kRelease);
  } else {
    EXPECT_TRUE(firstTele->closed());
  }
  EXPECT_FALSE(closed());
}

// A second open of the channel the program holds gets the answer any second client gets,
// "already opened"; the first open goes on as it was, its held packet included.
TEST_P(OpensOnWin95, SecondOpenOfTheHeldChannelIsRefusedAndTheFirstGoesOn) {
  ASSERT_EQ(VornakCreateM(-1), VORNAK_OPEN_OK);
  card.QueuePacket(Record(0x02, 0x15, 1));
  ASSERT_TRUE(VornakPacketReady());
  vxd->functions.clear();

  EXPECT_EQ(VornakCreateM(-1), VORNAK_OPEN_CHANNEL_IN_USE);
  EXPECT_FALSE(vxd->closed);
  EXPECT_TRUE(vxd->functions.empty());
  DecodedPacket p{};
  EXPECT_EQ(VornakGetPacket(&p), 0);
  EXPECT_EQ(p.Magazine, 1);

  VornakFree();
  EXPECT_EQ(vxd->functions, std::vector<DWORD>{vxd::kRelease});
  EXPECT_TRUE(vxd->closed);
}

class Packets : public LinkFixture {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_EQ(Open(), VORNAK_OPEN_OK);
  }
};

TEST_P(Packets, ReadyTwiceFetchesOnceAndTheHeldPacketIsTheOneReturned) {
  card.QueuePacket(Record(0x02, 0x15, 1));  // row 0
  card.QueuePacket(Record(0x15, 0x02, 2));  // row 2
  const int before = requests();
  EXPECT_TRUE(VornakPacketReady());
  EXPECT_EQ(requests(), before + 1);
  EXPECT_TRUE(VornakPacketReady());
  EXPECT_EQ(requests(), before + 1);

  DecodedPacket p{};
  EXPECT_EQ(VornakGetPacket(&p), 0);
  EXPECT_EQ(requests(), before + 1);
  EXPECT_EQ(p.Magazine, 1);
  EXPECT_EQ(p.Data[0], uint8_t(1 + 2));  // data of the first record

  EXPECT_TRUE(VornakPacketReady());  // fetches the next one
  EXPECT_EQ(requests(), before + 2);
  EXPECT_EQ(VornakGetPacket(&p), 2);
  EXPECT_EQ(p.Data[0], uint8_t(2 + 2));
}

TEST_P(Packets, NothingWaitingMarksOnlyTheRowByte) {
  DecodedPacket p;
  std::memset(&p, 0x5A, sizeof p);
  const int before = requests();
  EXPECT_FALSE(VornakPacketReady());
  EXPECT_EQ(VornakGetPacket(&p), VORNAK_ROW_NO_PACKET);
  EXPECT_EQ(requests(), before + 2);  // each asks once, neither waits
  EXPECT_EQ(p.Magazine, 0x5A);
  EXPECT_EQ(p.Row, VORNAK_ROW_NO_PACKET);
  for (uint8_t b : p.Data) EXPECT_EQ(b, 0x5A);

  TVornakPacket hw;
  std::memset(&hw, 0x5A, sizeof hw);
  EXPECT_EQ(VornakGetHWPacket(&hw), VORNAK_ROW_NO_PACKET);
  EXPECT_EQ(hw.TVLineNum, 0x5A);
}

// Magazine bits in the low three data bits of the first address byte, row bit R1 in its
// top one, R2..R5 in the second byte.
TEST_P(Packets, AddressDecoding) {
  struct Case {
    uint8_t a0, a1;
    int32_t row;
    uint8_t magazine;  // the raw first byte when the row is 254
  };
  const Case cases[] = {
      {0x15, 0x15, 0, 0},  {0xD0, 0x15, 1, 0},      {0x02, 0x15, 0, 1},
      {0xEA, 0xEA, 31, 7}, {0x14, 0x15, 254, 0x14}, {0x15, 0x14, 254, 0x15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.a0) << " " << int(c.a1));
    card.QueuePacket(Record(c.a0, c.a1, 9));
    DecodedPacket p{};
    EXPECT_EQ(VornakGetPacket(&p), c.row);
    EXPECT_EQ(p.Row, c.row);
    EXPECT_EQ(p.Magazine, c.magazine);
    EXPECT_EQ(p.Data[39], uint8_t(9 + 41));
    EXPECT_FALSE(VornakPacketReady());  // consumed, decodable or not
  }
}

TEST_P(Packets, HardwarePacketComesWithLineAndFrameInNormalBitOrder) {
  TVornakPacket sent = Record(0x14, 0xEA, 3);
  sent.TVLineNum = 0x50;
  sent.FramePos = 0xF0;
  sent.Data0 = 0x12;
  sent.DummyBytes[5] = 0x34;
  card.QueuePacket(sent);
  card.QueuePacket(Record(0xEA, 0xEA));
  TVornakPacket got{};
  EXPECT_EQ(VornakGetHWPacket(&got), 254);
  EXPECT_EQ(got.TVLineNum, 0x0A);
  EXPECT_EQ(got.FramePos, 0x0F);
  EXPECT_EQ(0, std::memcmp(&got.Data0, &sent.Data0, sizeof sent - 2));  // the rest as sent
  EXPECT_EQ(VornakGetHWPacket(&got), 31);
}

TEST_P(Packets, InterruptCount) {
  card.SetIrqCount(41);
  EXPECT_EQ(VornakGetIRQCount(), 41);
  card.SetIrqCount(0xFFFFFFFF);  // the count wraps as a 32-bit value
  EXPECT_EQ(VornakGetIRQCount(), -1);
}

class PacketsOnNt : public Packets {};

// The driver's information request may fail; the count of the last good one stands.
TEST_P(PacketsOnNt, FailedInformationRequestKeepsTheLastCount) {
  card.SetIrqCount(7);
  EXPECT_EQ(VornakGetIRQCount(), 7);
  tele->failInfo = true;
  card.SetIrqCount(9);
  EXPECT_EQ(VornakGetIRQCount(), 7);
}

const auto kBothLinks = testing::Values(Link::VirtualDevice, Link::NtDriver);
INSTANTIATE_TEST_SUITE_P(Links, Opens, kBothLinks, linktest::LinkName);
INSTANTIATE_TEST_SUITE_P(Links, Packets, kBothLinks, linktest::LinkName);
INSTANTIATE_TEST_SUITE_P(Win95, OpensOnWin95, testing::Values(Link::VirtualDevice),
                         linktest::LinkName);
INSTANTIATE_TEST_SUITE_P(Nt, OpensOnNt, testing::Values(Link::NtDriver), linktest::LinkName);
INSTANTIATE_TEST_SUITE_P(Nt, PacketsOnNt, testing::Values(Link::NtDriver), linktest::LinkName);

}  // namespace
