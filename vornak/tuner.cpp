// The tuner: a command of four bytes in the card's tuner mailbox, then the command flag.
#include <cmath>

#include "cardwin.h"
#include "link.h"
#include "state.h"

namespace {

// The oscillator runs at the wanted frequency plus the 38.9 MHz intermediate frequency,
// counted in steps of 50 kHz.
constexpr long double kIntermediateMHz = 38.9L;
constexpr long double kStepsPerMHz = 20.0L;
constexpr int32_t kLowBandLastDivider = 4177;   // below 170 MHz
constexpr int32_t kHighBandLastDivider = 9778;  // up to 450 MHz
constexpr uint8_t kLowVhf = 0xA0, kHighVhf = 0x90, kUhf = 0x30;

}  // namespace

extern "C" {

VORNAK_EXPORT void VORNAKAPI VornakSetTuner(int32_t kHz) {
  const int32_t divider = int32_t(std::llround((kHz * 0.001L + kIntermediateMHz) * kStepsPerMHz));
  const uint8_t band = divider <= kLowBandLastDivider    ? kLowVhf
                       : divider <= kHighBandLastDivider ? kHighVhf
                                                         : kUhf;
  using namespace cardwin;
  vornak::WriteCardByte(kTunerDividerHigh, uint8_t(divider >> 8));
  vornak::WriteCardByte(kTunerDividerLow, uint8_t(divider));
  vornak::WriteCardByte(kTunerControl, kTunerControlValue);
  vornak::WriteCardByte(kTunerBand, band);
  vornak::WriteCardByte(kTunerCommand, kTunerGo);
}

VORNAK_EXPORT VornakBool VORNAKAPI VornakTunerPresent(void) {
  return vornak::State().tunerPresent ? 1 : 0;
}

}  // extern "C"
