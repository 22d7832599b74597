#include "tuning.h"

#include <cmath>

#include <SysUtils.hpp>

#include "channelscol.h"
#include "frequency.h"

namespace {
// The fine step as the search compares with it: in extended precision, as the limits are.
constexpr Extended kSearchStep = 0.05L;
}  // namespace

bool ReadTypedFrequency(const AnsiString& text, Extended& mhz, int32_t& khz) {
  Extended value = 0;
  if (!TryStrToFloat(text, value)) return false;
  try {
    khz = FreqToKHz(value);
  } catch (const EMathError&) {
    return false;
  }
  mhz = value;
  return true;
}

double StepDown(double mhz, double step) {
  const double down = mhz - step;
  return down < 0 ? 0 : down;
}

double StepUp(double mhz, double step) {
  const double up = mhz + step;
  // Past the top it starts again from the bottom, not from the top.
  return up > kTopFrequency ? 0 : up;
}

int BarPositionAt(int max, int width, int x) {
  if (width <= 0) return 0;
  // nearbyint rounds half to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(static_cast<double>(max) * x / width));
}

void FineSearchRange(TChannels* channels, Extended& low, Extended& high) {
  if (!channels || channels->Count() == 0) {
    // A step inside 0 and the top, so that the search ends exactly on them, never beyond.
    low = 0 + kSearchStep;
    high = kTopFrequency - kSearchStep;
    return;
  }
  const int current = channels->FIndex;
  channels->SetIndex(0);
  low = channels->LowLimit();
  channels->SetIndex(channels->Count() - 1);
  high = channels->HighLimit();
  channels->SetIndex(current);
}

bool FineSearchGoesOn(int direction, Extended low, Extended high, double mhz) {
  const Extended f = mhz;
  return (direction < 0 && low < f + kSearchStep) || (direction > 0 && high > f - kSearchStep);
}

bool ChannelSearchGoesOn(int direction, int index, int count) {
  return (direction < 0 && index > 0) || (direction > 0 && index < count - 1);
}
