#include "frequency.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include <SysUtils.hpp>

AnsiString FormatFreq(double mhz) {
  return FloatToStrF(mhz, ffFixed, 18, 2);
}

int32_t FreqToKHz(Extended mhz) {
  const Extended khz = mhz * 1000.0L;
  if (!std::isfinite(khz)) throw EInvalidOp();
  // nearbyint rounds in the current mode; ties go to even only in the default one.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const Extended rounded = std::nearbyintl(khz);
  std::fesetround(saved);
  if (rounded > std::numeric_limits<int32_t>::max() ||
      rounded < std::numeric_limits<int32_t>::min())
    throw EInvalidOp();
  return static_cast<int32_t>(rounded);
}
