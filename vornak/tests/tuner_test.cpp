// Tuner commands: the divider counts the oscillator (wanted frequency plus 38.9 MHz) in
// steps of 50 kHz; the band byte follows from the divider.
#include <gtest/gtest.h>

#include "card_window.h"
#include "fake_link.h"

namespace {

using linktest::Link;
using linktest::LinkFixture;

class Tuner : public LinkFixture {};

TEST_P(Tuner, WritesDividerControlBandAndThenTheCommandFlag) {
  struct Case {
    int32_t kHz;
    int divider;  // (kHz / 1000 + 38.9) * 20
    uint8_t band;
  };
  const Case cases[] = {
      {48250, 1743, 0xA0},    // low VHF
      {175250, 4283, 0x90},   // high VHF
      {471250, 10203, 0x30},  // UHF
      {0, 778, 0xA0},
      {169950, 4177, 0xA0},  // band edges
      {170000, 4178, 0x90},
      {450000, 9778, 0x90},
      {450050, 9779, 0x30},
      {3000000, 60778, 0x30},
      {3500000, 70778 & 0xFFFF, 0x30},  // the divider loses its upper bits
  };
  Boot();
  ASSERT_EQ(Open(), VORNAK_OPEN_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kHz);
    card.ClearWrites();
    VornakSetTuner(c.kHz);
    const auto writes = card.Writes();
    ASSERT_EQ(writes.size(), 5u);
    const uint16_t addresses[] = {cardwin::kTunerDividerHigh, cardwin::kTunerDividerLow,
                                  cardwin::kTunerControl, cardwin::kTunerBand,
                                  cardwin::kTunerCommand};
    const uint8_t values[] = {uint8_t(c.divider >> 8), uint8_t(c.divider), 0x88, c.band, 1};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(writes[i].address, addresses[i]) << i;
      EXPECT_EQ(writes[i].value, values[i]) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Links, Tuner, testing::Values(Link::VirtualDevice, Link::NtDriver),
                         linktest::LinkName);

}  // namespace
