// Cards in the machine: several at once, each from its own profile section, and runs on
// the virtual clock that repeat exactly.
#include "card/cards.h"
#include "card/firmware_image.h"
#include "card_driver.h"
#include "pc/testing/virtual_machine.h"

#include <gtest/gtest.h>

namespace {

using cardtest::CardDriver;
using cardtest::IrqCounter;

TEST(Cards, EachSectionIsACardWithItsOwnWindowLineAndTuner) {
  pc::testing::VirtualMachine vm(
      "[Card]\nBase=0xD0000\nIRQ=10\n"
      "[Card2]\nBase=0xD4000\nIRQ=11\nTuned=615.25\n"
      "[Air]\n559.25=builtin\n615.25=builtin\n");
  IrqCounter irqs;
  CardDriver first(0xD0000), second(0xD4000);
  EXPECT_EQ(second.Read(cardwin::kLoaderMailbox), cardwin::kLoaderReady);
  ASSERT_EQ(second.Startup(card::MakeFirmwareImage()), 0);
  pc::Sleep(1000000);
  EXPECT_EQ(irqs.counts[10], 0);
  EXPECT_NEAR(irqs.counts[11], 50, 3);
  EXPECT_EQ(card::FindCard(1)->phase(), card::Card::Phase::Loader);
  EXPECT_EQ(card::FindCard(2)->TunedKHz(), 615250);
  EXPECT_EQ(first.Read(cardwin::kLoaderMailbox), cardwin::kLoaderReady);
}

// Everything the card puts in its slots over a few seconds of noisy reception at the edge
// of the capture range, with the interrupt times.
std::vector<uint8_t> Record() {
  pc::testing::VirtualMachine vm("[Card]\nNoise=0.001\nSeed=5\n[Air]\n559.25=builtin\n");
  std::vector<uint8_t> trace;
  pc::Machine::Get().bus().SetInterruptController([&](int) {
    const int64_t now = pc::Now();
    trace.insert(trace.end(), reinterpret_cast<const uint8_t*>(&now),
                 reinterpret_cast<const uint8_t*>(&now) + sizeof now);
    uint8_t slots[cardwin::kSlotCount * cardwin::kSlotSize];
    pc::Machine::Get().bus().Read(0xD0000 + cardwin::kPacketSlots, slots, sizeof slots);
    trace.insert(trace.end(), slots, slots + sizeof slots);
  });
  CardDriver card;
  EXPECT_EQ(card.Startup(card::MakeFirmwareImage()), 0);
  card.SetTuner(559250 + 200);
  pc::Sleep(3000000);
  pc::Machine::Get().bus().SetInterruptController(nullptr);
  return trace;
}

TEST(Cards, VirtualRunsRepeatExactly) {
  const auto first = Record();
  EXPECT_GT(first.size(), 100u * 944);
  EXPECT_EQ(Record(), first);
}

// A fault in what the profile says stops the machine at boot with the line at fault.
TEST(CardsDeathTest, ProfileFaultsStopTheMachineNamingTheLine) {
  EXPECT_EXIT(pc::testing::VirtualMachine vm("[Card]\n[Air]\n559.25=t42:missing.t42\n"),
              testing::ExitedWithCode(1), "machine.ini:6: .*missing.t42: cannot open the recording");
  EXPECT_EXIT(pc::testing::VirtualMachine vm("[Card]\n[Air]\n559.25=t42live:-\n"),
              testing::ExitedWithCode(1),
              "machine.ini:6: .*t42live:- is a live signal: it needs the real clock");
  EXPECT_EXIT(pc::testing::VirtualMachine vm("[Card]\nNoise=0.9\n[Air]\n559.25=builtin\n"),
              testing::ExitedWithCode(1), "machine.ini:5: the noise is a bit error rate");
  EXPECT_EXIT(pc::testing::VirtualMachine vm("[Card]\nLoaderDelay=-5\n"),
              testing::ExitedWithCode(1), "machine.ini:5: LoaderDelay must be between 0 and 60000");
}

}  // namespace
