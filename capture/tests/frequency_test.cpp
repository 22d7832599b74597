// The frequency routines: text with two decimals in the user's locale, and whole kHz
// rounded half to even, refused when they do not fit 32 signed bits.
#include <SysUtils.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "frequency.h"
#include "pc/testing/virtual_machine.h"

namespace {

TEST(FormatFreq, TwoDecimalsWithTheLocalesSeparator) {
  struct Case {
    const char* locale;
    double mhz;
    const char* text;
  };
  for (const Case& c :
       {Case{"cs_CZ", 631.25, "631,25"}, Case{"en_US", 631.25, "631.25"}, Case{"en_US", 0, "0.00"},
        Case{"en_US", 49.75, "49.75"}, Case{"en_US", -1.5, "-1.50"},
        Case{"en_US", 999.999, "1000.00"}, Case{"en_US", 123456.5, "123456.50"}}) {
    pc::testing::VirtualMachine vm(std::string("Locale=") + c.locale + "\n");
    EXPECT_EQ(FormatFreq(c.mhz), c.text) << c.locale << " " << c.mhz;
  }
}

TEST(FreqToKHz, RoundsHalfToEven) {
  struct Case {
    Extended mhz;
    int32_t khz;
  };
  // 0.0625 and 0.1875 MHz are exact in binary, so their kHz are exact halves.
  for (const Case& c : {Case{631.25L, 631250}, Case{49.75L, 49750}, Case{0.0625L, 62},
                        Case{0.1875L, 188}, Case{-0.0625L, -62}, Case{631.3, 631300},
                        Case{2147483.647L, 2147483647}, Case{-2147483.648L, -2147483648}}) {
    EXPECT_EQ(FreqToKHz(c.mhz), c.khz) << static_cast<double>(c.mhz);
  }
}

TEST(FreqToKHz, RefusesWhatDoesNotFit32Bits) {
  for (Extended mhz : {2147483.648L, -2147483.649L, 1e30L,
                       static_cast<Extended>(std::numeric_limits<double>::infinity()),
                       static_cast<Extended>(std::nan(""))}) {
    EXPECT_THROW(FreqToKHz(mhz), EInvalidOp) << static_cast<double>(mhz);
  }
}

}  // namespace
