// The card's tuner. A command is the oscillator divider (the wanted frequency plus the
// 38.9 MHz intermediate frequency, in 50 kHz steps) and a band byte that must name the
// divider's band; a command whose band does not match leaves the tuner untuned.
#pragma once

#include <cstdint>
#include <optional>

namespace card {

inline constexpr uint8_t kBandLowVhf = 0xA0;   // up to divider 4177 (below 170 MHz)
inline constexpr uint8_t kBandHighVhf = 0x90;  // divider 4178 to 9778 (170 to 450 MHz)
inline constexpr uint8_t kBandUhf = 0x30;      // divider 9779 and above

uint8_t BandOfDivider(int divider);
int DividerOfKHz(int64_t kHz);  // nearest step
int64_t KHzOfDivider(int divider);

class Tuner {
 public:
  // Set when the tuner is powered: as an earlier program left it.
  explicit Tuner(std::optional<int64_t> kHz) : kHz_(kHz) {}
  void Command(int divider, uint8_t band);
  std::optional<int64_t> kHz() const { return kHz_; }

 private:
  std::optional<int64_t> kHz_;
};

}  // namespace card
