// The tuner: a command of four bytes in the card's tuner mailbox, then the command flag.
#include <cmath>

#include "card_window.h"
#include "link.h"
#include "state.h"

namespace {

// The divider counts the oscillator (wanted frequency plus the intermediate frequency) in
// steps of the divider step.
constexpr long double kIntermediateMHz = cardwin::kIntermediateKHz / 1000.0L;
constexpr long double kStepsPerMHz = 1000.0L / cardwin::kDividerStepKHz;

}  // namespace

extern "C" {

VORNAK_EXPORT void VORNAKAPI VornakSetTuner(int32_t kHz) {
  const int32_t divider = int32_t(std::llround((kHz * 0.001L + kIntermediateMHz) * kStepsPerMHz));
  const uint8_t band = cardwin::BandOfDivider(divider);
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
