// The main window's rules, without a window or a machine.
#include <gtest/gtest.h>

#include "windowrules.h"

namespace {

constexpr int kFullBar = 104;  // the layout's bar: 116 - 5 - 7 pixels

struct QualityCase {
  uint32_t good, bad;
  double percent;
  TColor bar;
  int width;
  bool packets;
};

// The bar is green only when every packet decoded and red below nine in ten; with no good
// packet it still shows a tenth. Widths round half to even.
TEST(WindowRules, QualityColourWidthAndPercentage) {
  const QualityCase cases[] = {
      {99, 1, 99, clYellow, 103, true},
      {90, 10, 90, clYellow, 94, true},  // exactly 0.9 is not red
      {89, 11, 89, clRed, 93, true},
      {100, 0, 100, clGreen, 104, true},
      {0, 5, 10, clRed, 10, true},
      {0, 0, 10, clRed, 10, false},
      {1, 15, 6.25, clRed, 6, true},    // 6.5 rounds down to even
      {3, 13, 18.75, clRed, 20, true},  // 19.5 rounds up to even
      {65535, 1, 100.0 * 65535 / 65536, clYellow, 104, true},
  };
  for (const QualityCase& c : cases) {
    const QualityView view = RateQuality(c.good, c.bad, kFullBar);
    const std::string what = std::to_string(c.good) + "/" + std::to_string(c.bad);
    EXPECT_DOUBLE_EQ(view.percent, c.percent) << what;
    EXPECT_EQ(view.barColor, c.bar) << what;
    EXPECT_EQ(view.barWidth, c.width) << what;
    EXPECT_EQ(view.packets, c.packets) << what;
  }
}

// A header shows when no page file write failed and it is new.
TEST(WindowRules, HeaderShowsWhenNewAndNoWriteFailed) {
  EXPECT_TRUE(ShowsHeader(0, "CEEFAX 100", "CEEFAX 101"));
  EXPECT_FALSE(ShowsHeader(0, "CEEFAX 100", "CEEFAX 100"));
  EXPECT_FALSE(ShowsHeader(1, "CEEFAX 100", "CEEFAX 101"));
}

}  // namespace
