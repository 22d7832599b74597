// The loader's mailbox protocol, driven through the bus as the library drives it: only a
// complete, intact image starts the firmware; anything else leaves the card silent.
#include "card/card_part.h"
#include "card/firmware_image.h"
#include "card_driver.h"
#include "pc/testing/virtual_machine.h"

#include <gtest/gtest.h>

namespace {

using cardtest::CardDriver;
using cardtest::IrqCounter;

constexpr const char* kOneCard = "[Card]\nBase=0xD0000\nIRQ=10\n[Air]\n559.25=builtin\n";

std::vector<uint8_t> Bytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 1);
  return v;
}

TEST(Loader, AnswersAfterResetWithReadyMarkAndTunerId) {
  pc::testing::VirtualMachine vm(kOneCard);
  CardDriver card;
  // Before any reset the loader in ROM already runs.
  EXPECT_EQ(card.Read(cardwin::kLoaderMailbox), cardwin::kLoaderReady);
  card.Write(cardwin::kLoaderMailbox, 0x12);
  card.Write(cardwin::kReset, cardwin::kResetHold);
  card.Write(cardwin::kReset, cardwin::kResetRelease);
  EXPECT_EQ(card.Read(cardwin::kLoaderMailbox), cardwin::kLoaderReady);
  EXPECT_EQ(card.Read(cardwin::kTunerId), cardwin::kTunerFitted);
}

// The id byte shares its address with the block area and the slots; a card without a
// tuner must not let a byte left there pass for a tuner.
TEST(Loader, CardWithoutTunerSaysSoWhateverWasLeftInTheIdByte) {
  pc::testing::VirtualMachine vm("[Card]\nTuner=0\n[Air]\n559.25=builtin\n");
  CardDriver card;
  card.Write(cardwin::kTunerId, cardwin::kTunerFitted);
  EXPECT_EQ(card.Startup(card::MakeFirmwareImage()), 0);
  EXPECT_FALSE(card.tunerPresent);
}

// A block is taken a few tens of milliseconds after it was handed over: the mailbox keeps
// the count just before and reads 0 just after.
TEST(Loader, TakesABlockAfterAShortDelay) {
  pc::testing::VirtualMachine vm(kOneCard);
  CardDriver card;
  card.Write(cardwin::kFirmwareBlock, 1);
  const int64_t handed = pc::Now();
  card.Write(cardwin::kLoaderMailbox, 0x80);  // one group
  pc::Sleep(handed + card::kBlockDelay - 1 - pc::Now());
  EXPECT_EQ(card.Read(cardwin::kLoaderMailbox), 0x80);
  pc::Sleep(2);
  EXPECT_EQ(card.Read(cardwin::kLoaderMailbox), 0);
}

// A slow loader: the library polls every 200 ms, ten times. A block taken before the tenth
// poll counts; one taken later is reported (code 5), and the image it belonged to never
// starts.
TEST(Loader, ASlowLoaderIsWaitedForTenPolls) {
  struct Case {
    int delayMs;
    int code;
    bool runs;
  } cases[] = {{1900, 0, true}, {2100, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delayMs);
    pc::testing::VirtualMachine vm("[Card]\nLoaderDelay=" + std::to_string(c.delayMs) +
                                   "\n[Air]\n559.25=builtin\n");
    CardDriver card;
    EXPECT_EQ(card.Startup(card::MakeFirmwareImage()), c.code);
    pc::Sleep(3000000);
    EXPECT_EQ(card::FindCard(1)->phase() == card::Card::Phase::Running, c.runs);
  }
}

TEST(Loader, ImagesThatAreNotTheFirmwareLeaveTheCardSilent) {
  struct Case {
    size_t size;
    int code;
    std::vector<int> blocks;
  } cases[] = {
      {0, 0, {}}, {3, 0, {1}}, {600, 0, {200}}, {601, 4, {200}}, {603, 0, {200, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    pc::testing::VirtualMachine vm(kOneCard);
    IrqCounter irqs;
    CardDriver card;
    EXPECT_EQ(card.Startup(Bytes(c.size)), c.code);
    EXPECT_TRUE(card.tunerPresent);
    EXPECT_EQ(card.blocks, c.blocks);
    if (c.size == 601) {
      // The second block's first byte is in place; no end mark followed.
      EXPECT_EQ(card.Read(cardwin::kFirmwareBlock), Bytes(601)[600]);
      EXPECT_EQ(card.Read(cardwin::kLoaderMailbox), 0);
    }
    pc::Sleep(2000000);
    EXPECT_EQ(irqs.counts[10], 0);
    EXPECT_NE(card::FindCard(1)->phase(), card::Card::Phase::Running);
  }
}

TEST(Loader, OnlyACompleteIntactImageStartsTheFirmware) {
  const auto good = card::MakeFirmwareImage();
  auto flipped = good;
  flipped[1234] ^= 0x01;
  const std::vector<uint8_t> truncated(good.begin(), good.end() - 600);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& image;
    size_t blocks;
    bool runs;
  } cases[] = {{"intact", good, 7, true},
               {"one bit flipped", flipped, 7, false},
               {"last 200 groups missing", truncated, 6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::testing::VirtualMachine vm(kOneCard);
    IrqCounter irqs;
    CardDriver card;
    EXPECT_EQ(card.Startup(c.image), 0);
    EXPECT_EQ(card.blocks.size(), c.blocks);
    pc::Sleep(1000000);
    EXPECT_EQ(card::FindCard(1)->phase() == card::Card::Phase::Running, c.runs);
    if (c.runs)
      EXPECT_NEAR(irqs.counts[10], 50, 3);
    else
      EXPECT_EQ(irqs.counts[10], 0);
  }
}

// A reset stops the firmware; the loader answers again and takes a new download.
TEST(Loader, ResetStopsTheFirmwareUntilTheNextDownload) {
  pc::testing::VirtualMachine vm(kOneCard);
  IrqCounter irqs;
  CardDriver card;
  ASSERT_EQ(card.Startup(card::MakeFirmwareImage()), 0);
  pc::Sleep(500000);
  card.Write(cardwin::kReset, cardwin::kResetHold);
  const int before = irqs.counts[10];
  pc::Sleep(1000000);
  EXPECT_EQ(irqs.counts[10], before);
  EXPECT_EQ(card.Startup(card::MakeFirmwareImage()), 0);
  pc::Sleep(1000000);
  EXPECT_GT(irqs.counts[10], before + 40);
}

}  // namespace
