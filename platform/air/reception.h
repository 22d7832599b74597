// How well a station comes in at a tuned frequency. Within the capture range around its
// vision carrier the picture holds; towards the edge of the range more and more bits of
// the sliced packets are wrong; outside it there is no video at all.
#pragma once

#include "air/packet.h"

#include <cstdint>
#include <optional>

namespace air {

inline constexpr int64_t kCaptureRangeKHz = 250;
// Up to this offset reception is clean (apart from the profile's noise).
inline constexpr int64_t kCleanRangeKHz = 100;
// Bit error rate at the very edge of the capture range.
inline constexpr double kEdgeBitErrorRate = 0.02;

// Bit error rate at `offsetKHz` from the carrier, nothing when out of range.
std::optional<double> BitErrorRate(int64_t offsetKHz, double noise);

// A seeded generator (splitmix64): the same seed gives the same errors in every run.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  double Uniform();  // in (0, 1]
  // Flips each bit of the packet with probability `rate`.
  void Corrupt(PacketBytes& packet, double rate) {
    if (rate <= 0 && rate == rate_) return;  // a clean signal, as most are
    Draw(packet, rate);
  }

 private:
  void Draw(PacketBytes& packet, double rate);

  uint64_t state_;
  double skip_ = -1;  // bits left before the next error, carried across packets
  double rate_ = 0;   // the rate skip_ was drawn for
};

}  // namespace air
