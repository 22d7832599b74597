// The tuner: divider and band byte to a frequency, band mismatches, and a frequency that
// survives resets and stands ready at power-on.
#include "card/card_part.h"
#include "card/firmware_image.h"
#include "card_driver.h"
#include "pc/testing/virtual_machine.h"

#include <gtest/gtest.h>

namespace {

using cardtest::CardDriver;

constexpr const char* kOneCard = "[Card]\n[Air]\n559.25=builtin\n";

struct Started {
  explicit Started(const std::string& profile = kOneCard) : vm(profile) {
    EXPECT_EQ(driver.Startup(card::MakeFirmwareImage()), 0);
    pc::Sleep(100000);
  }
  pc::testing::VirtualMachine vm;
  CardDriver driver;
  card::Card& card() { return *card::FindCard(1); }
};

// The band byte must be the one of the divider's band, whose edges lie at 170 and 450 MHz.
TEST(Tuner, TunesOnlyWhenTheBandByteMatchesTheDivider) {
  Started s;
  struct Case {
    int32_t kHz;
    int band;  // -1: the band of the divider
    std::optional<int64_t> tuned;
  } cases[] = {
      {48250, -1, 48250},
      {169950, -1, 169950},
      {169950, cardwin::kBandHighVhf, std::nullopt},
      {170000, -1, 170000},
      {170000, cardwin::kBandLowVhf, std::nullopt},
      {450000, -1, 450000},
      {450050, -1, 450050},
      {450050, cardwin::kBandHighVhf, std::nullopt},
      {471250, -1, 471250},
      {0, -1, 0},
      {559250, 0x00, std::nullopt},
  };
  for (const auto& c : cases) {
    s.driver.SetTuner(c.kHz, c.band);
    EXPECT_EQ(s.card().TunedKHz(), c.tuned) << c.kHz << " band " << c.band;
    EXPECT_EQ(s.driver.Read(cardwin::kTunerCommand), 0) << "the flag is cleared";
  }
}

TEST(Tuner, KeepsItsFrequencyAcrossResets) {
  Started s;
  s.driver.SetTuner(615250);
  s.driver.Write(cardwin::kReset, cardwin::kResetHold);
  s.driver.Write(cardwin::kReset, cardwin::kResetRelease);
  EXPECT_EQ(s.card().TunedKHz(), 615250);
}

// At power-on the tuner stands where Tuned= says, or on the first station of [Air].
TEST(Tuner, StandsOnAStationAtPowerOn) {
  struct Case {
    const char* profile;
    std::optional<int64_t> kHz;
  } cases[] = {
      {"[Card]\n[Air]\n559.25=builtin\n615.25=builtin\n", 559250},
      {"[Card]\nTuned=615.25\n[Air]\n559.25=builtin\n615.25=builtin\n", 615250},
      {"[Card]\nTuned=615.26\n[Air]\n559.25=builtin\n", 615250},  // the nearest step
      {"[Card]\n", std::nullopt},
  };
  for (const auto& c : cases) {
    pc::testing::VirtualMachine vm(c.profile);
    EXPECT_EQ(card::FindCard(1)->TunedKHz(), c.kHz) << c.profile;
  }
}

// A command written while the loader still runs waits for the firmware, which passes it on.
TEST(Tuner, CommandBeforeTheFirmwareRunsIsCarriedOutWhenItStarts) {
  pc::testing::VirtualMachine vm(kOneCard);
  CardDriver driver;
  driver.SetTuner(175250);
  EXPECT_EQ(card::FindCard(1)->TunedKHz(), 559250);
  ASSERT_EQ(driver.Startup(card::MakeFirmwareImage()), 0);
  pc::Sleep(100000);
  EXPECT_EQ(card::FindCard(1)->TunedKHz(), 175250);
}

}  // namespace
