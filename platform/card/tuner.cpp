/*
 * Converts between frequencies in kHz and oscillator dividers by adding the intermediate frequency
 * and dividing by the step. Applies a tuner command only when its band byte matches the divider's
 * band.
 */
#include "card/tuner.h"

#include <cmath>

#include "card_window.h"

namespace card {

int DividerOfKHz(int64_t kHz) {
  return int(std::llround(double(kHz + cardwin::kIntermediateKHz) / cardwin::kDividerStepKHz));
}

int64_t KHzOfDivider(int divider) {
  return int64_t(divider) * cardwin::kDividerStepKHz - cardwin::kIntermediateKHz;
}

void Tuner::Command(int divider, uint8_t band) {
  if (band == cardwin::BandOfDivider(divider))
    kHz_ = KHzOfDivider(divider);
  else
    kHz_.reset();
}

}  // namespace card
