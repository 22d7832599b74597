#include "card/tuner.h"

#include <cmath>

namespace card {
namespace {

constexpr int64_t kIfKHz = 38900;
constexpr int64_t kStepKHz = 50;
constexpr int kLastLowVhf = 4177;
constexpr int kLastHighVhf = 9778;

}  // namespace

uint8_t BandOfDivider(int divider) {
  if (divider <= kLastLowVhf) return kBandLowVhf;
  if (divider <= kLastHighVhf) return kBandHighVhf;
  return kBandUhf;
}

int DividerOfKHz(int64_t kHz) { return int(std::llround(double(kHz + kIfKHz) / kStepKHz)); }

int64_t KHzOfDivider(int divider) { return int64_t(divider) * kStepKHz - kIfKHz; }

void Tuner::Command(int divider, uint8_t band) {
  if (band == BandOfDivider(divider))
    kHz_ = KHzOfDivider(divider);
  else
    kHz_.reset();
}

}  // namespace card
