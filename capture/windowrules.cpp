#include "windowrules.h"

#include <cfenv>
#include <cmath>

namespace {

// Below this share of good packets the bar turns red; exactly this share is yellow.
constexpr double kRedBelow = 0.9;
// The share shown when no packet decoded, so that the bar never vanishes entirely.
constexpr double kNoGoodPackets = 0.1;

int RoundHalfEven(double value) {
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(saved);
  return static_cast<int>(rounded);
}

}  // namespace

QualityView RateQuality(uint32_t good, uint32_t bad, int fullWidth) {
  QualityView view{};
  view.quality = good > 0 ? double(good) / (double(good) + double(bad)) : kNoGoodPackets;
  view.barColor = view.quality == 1 ? clGreen : view.quality < kRedBelow ? clRed : clYellow;
  view.barWidth = RoundHalfEven(fullWidth * view.quality);
  view.packets = good > 0 || bad > 0;
  view.percent = view.quality * 100;
  return view;
}

bool ShowsHeader(int writeError, const AnsiString& text, const AnsiString& lastHeader) {
  return writeError == 0 && text != lastHeader;
}
