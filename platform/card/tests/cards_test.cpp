// Cards in the machine: several at once, each from its own profile section, and runs on
// the virtual clock that repeat exactly.
#include "card/card_part.h"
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

// Accesses a card would not expect are survived and, when tracing names the card,
// reported with the card, the value and the address.
TEST(Cards, BadAccessesAreReportedWhenTracing) {
  pc::testing::VirtualMachine vm("[Card]\n[Air]\n559.25=builtin\n");
  CardDriver card;
  ASSERT_EQ(card.Startup(card::MakeFirmwareImage()), 0);
  pc::Sleep(card::kStartDelay);
  for (const bool tracing : {false, true}) {
    if (tracing) setenv("VORNAK_TRACE", "nt,card", 1);
    testing::internal::CaptureStderr();
    card.Write(cardwin::kIrqAckLow, 0x01);
    card.Write(cardwin::SlotAddress(3), 0x5A);
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("VORNAK_TRACE");
    EXPECT_EQ(said.empty(), !tracing) << said;
    if (!tracing) continue;
    EXPECT_NE(said.find("card 1: a write to an acknowledge byte, which only reading acknowledges: "
                        "0x01 at 0xFFE\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("card 1: a write into the packet slots while the firmware runs: 0x5A at "
                        "0xC9C\n"),
              std::string::npos)
        << said;
  }
  EXPECT_EQ(card::FindCard(1)->phase(), card::Card::Phase::Running);
}

// A fault in what the profile says of the card or the air stops the machine at boot with
// the line at fault.
TEST(CardsDeathTest, ProfileFaultsStopTheMachineNamingTheLine) {
  struct Case {
    const char* tail;     // after the three lines of [Machine]
    const char* message;  // what follows "machine.ini:"
  } cases[] = {
      {"[Card]\nIRQ=ten\n", "5: the value of IRQ \\(\"ten\"\\) is not an integer"},
      {"[Card]\nIRQ=16\n", "5: IRQ must be between 0 and 15, not 16"},
      {"[Card]\nBase=0xD0800\n", "5: Base must be a multiple of 0x1000"},
      {"[Card1]\n", "4: the first card is \\[Card\\], the second \\[Card2\\]"},
      {"[Card]\nTuned=abc\n", "5: the value of Tuned \\(\"abc\"\\) is not a number"},
      {"[Card]\nNoise=0.9\n", "5: the noise is a bit error rate from 0 to 0.5, not 0.9"},
      {"[Card]\nLoaderDelay=-5\n", "5: LoaderDelay must be between 0 and 60000"},
      {"[Card]\nChannel=0\n",
       "5: unknown key Channel in \\[Card\\] \\(read by the vmm95 part, which this machine does "
       "not boot\\)"},
      {"[Air]\nchannel4=builtin\n",
       "5: keys of \\[Air\\] are frequencies in MHz, not \"channel4\""},
      {"Windows=95\n[ResourceMap]\n",
       "5: unknown section \\[ResourceMap\\] \\(read by the ntoskrnl part, which this machine "
       "does not boot\\)"},
      {"[Air]\n49.75=\n", "5: nothing is said to be received at 49.75"},
      {"[Card]\n[Air]\n559.25=t42:missing.t42\n", "6: .*missing.t42: cannot open the recording"},
      {"[Card]\n[Air]\n559.25=t42live:-\n",
       "6: .*t42live:- is a live signal: it needs the real clock"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(pc::testing::VirtualMachine vm(c.tail), testing::ExitedWithCode(1),
                std::string("machine.ini:") + c.message)
        << c.tail;
}

}  // namespace
