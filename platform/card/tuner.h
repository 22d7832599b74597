// The card's tuner. A command is the oscillator divider and a band byte that must name the
// divider's band (card_window.h); a command whose band does not match leaves the tuner
// untuned.
#pragma once

#include <cstdint>
#include <optional>

namespace card {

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
