/*
 * Models reception quality: BitErrorRate turns a tuning offset into an error rate, and Noise
 * applies that rate to packets with a seeded splitmix64 generator. Draw skips ahead by geometric
 * gaps and carries the remaining gap across packets while the rate stays the same.
 */
#include "air/reception.h"

#include <cmath>
#include <cstdlib>

namespace air {

// Clean up to 100 kHz, then growing quadratically. At 175 kHz, x = 75/150 = 0.5 and the rate is
// noise + 0.02 × 0.25 = noise + 0.005. The result is capped at 0.5.
std::optional<double> BitErrorRate(int64_t offsetKHz, double noise) {
  const int64_t off = std::llabs(offsetKHz);
  if (off > kCaptureRangeKHz) return std::nullopt;
  double rate = noise;
  if (off > kCleanRangeKHz) {
    const double x = double(off - kCleanRangeKHz) / double(kCaptureRangeKHz - kCleanRangeKHz);
    rate += kEdgeBitErrorRate * x * x;
  }
  return rate > 0.5 ? 0.5 : rate;
}

uint64_t Noise::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Noise::Uniform() {
  // The top 53 bits plus one, scaled by 2^-53, give a value in (0, 1], so log never sees 0.
  return double((Next() >> 11) + 1) * (1.0 / 9007199254740992.0);
}

void Noise::Draw(PacketBytes& packet, double rate) {
  // A gap drawn for another rate is discarded.
  if (rate != rate_) skip_ = -1;
  rate_ = rate;
  if (rate <= 0) return;
  // Draw the gap to the next wrong bit (geometric) instead of a number per bit: clean
  // reception then costs almost nothing.
  const double logKeep = std::log1p(-rate);
  constexpr int kBits = int(sizeof(PacketBytes)) * 8;
  int bit = 0;
  for (;;) {
    if (skip_ < 0) skip_ = std::floor(std::log(Uniform()) / logKeep);
    // A gap past this packet's end carries over: a gap of 400 at bit 0 of a 336-bit packet leaves
    // 64 for the next one.
    if (skip_ >= kBits - bit) {
      skip_ -= kBits - bit;
      return;
    }
    bit += int(skip_);
    // Bit n is bit n % 8 of byte n / 8, counted from the least significant bit.
    packet[bit / 8] ^= uint8_t(1u << (bit % 8));
    ++bit;
    skip_ = -1;
  }
}

}  // namespace air
