// The tuner dialog's arithmetic without its window: the arrow steps and their wraps, the
// channel under a click on the bar, and where the two searches stop.
#include <SysUtils.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "channelscol.h"
#include "frequency.h"
#include "pc/testing/virtual_machine.h"
#include "tuning.h"

namespace {

TEST(TuningSteps, DownStopsAtZeroAndUpWrapsToZeroPastTheTop) {
  struct Case {
    double mhz, step;
    bool up;
    const char* shown;
  };
  pc::testing::VirtualMachine vm("Locale=en_US\n");
  for (const Case& c :
       {Case{631.25, kFineStep, true, "631.30"}, Case{631.25, kFineStep, false, "631.20"},
        Case{999.99, kShiftStep, true, "0.00"},  // not 1000.00, not 1007.99
        Case{992, kShiftStep, true, "1000.00"},  // the top itself is kept
        Case{999.97, kFineStep, true, "0.00"}, Case{5, kShiftStep, false, "0.00"},
        Case{0.03, kFineStep, false, "0.00"}}) {
    const double next = c.up ? StepUp(c.mhz, c.step) : StepDown(c.mhz, c.step);
    EXPECT_EQ(FormatFreq(next), c.shown) << c.mhz << (c.up ? " + " : " - ") << c.step;
  }
}

// The bar's range runs to the number of channels, one past the last index, so that the
// rightmost pixels select the last channel once the table clamps the index.
TEST(TuningBar, PositionUnderThePointerRoundsHalfToEven) {
  struct Case {
    int max, width, x, position;
  };
  for (const Case& c :
       {Case{60, 225, 0, 0}, Case{60, 225, 224, 60}, Case{60, 225, 112, 30}, Case{2, 8, 2, 0},
        Case{2, 8, 6, 2}, Case{0, 225, 100, 0}, Case{60, 0, 10, 0}}) {
    EXPECT_EQ(BarPositionAt(c.max, c.width, c.x), c.position)
        << c.max << " " << c.width << " " << c.x;
  }
}

// A fine search goes on until it is a step beyond the limit ahead.
TEST(TuningSearch, FineSearchStopsAtTheEndsOfItsRange) {
  struct Case {
    int direction;
    double mhz;
    bool goesOn;
  };
  const Extended low = 47, high = 862;
  for (const Case& c : {Case{+1, 861.95, true}, Case{+1, 862.00, true}, Case{+1, 862.10, false},
                        Case{-1, 47.05, true}, Case{-1, 47.00, true}, Case{-1, 46.90, false},
                        Case{0, 500, false}}) {
    EXPECT_EQ(FineSearchGoesOn(c.direction, low, high, c.mhz), c.goesOn)
        << c.direction << " from " << c.mhz;
  }
}

// Without channels the fine search covers 0 to 1000 MHz and ends on both ends exactly:
// no step goes below 0 or above 1000.
TEST(TuningSearch, WithoutChannelsTheFineSearchEndsAtZeroAndAtTheTop) {
  Extended low = -1, high = -1;
  FineSearchRange(nullptr, low, high);
  EXPECT_TRUE(FineSearchGoesOn(-1, low, high, 0.05));
  EXPECT_FALSE(FineSearchGoesOn(-1, low, high, 0.0));
  EXPECT_TRUE(FineSearchGoesOn(+1, low, high, 999.95));
  EXPECT_FALSE(FineSearchGoesOn(+1, low, high, 1000.0));
}

TEST(TuningSearch, ChannelSearchStopsAtTheEndsOfThePlan) {
  struct Case {
    int direction, index, count;
    bool goesOn;
  };
  for (const Case& c : {Case{+1, 58, 60, true}, Case{+1, 59, 60, false}, Case{-1, 1, 60, true},
                        Case{-1, 0, 60, false}, Case{+1, -1, 0, false}, Case{-1, -1, 0, false},
                        Case{0, 5, 60, false}}) {
    EXPECT_EQ(ChannelSearchGoesOn(c.direction, c.index, c.count), c.goesOn)
        << c.direction << " from " << c.index << " of " << c.count;
  }
}

TEST(TuningSearch, FineRangeOfEachPlanLeavesTheCurrentChannel) {
  pc::testing::VirtualMachine vm("Locale=en_US\n");
  TChannels table(SHIPPED_CHANNEL_TABLE);
  struct Case {
    bool oirt;
    double low, high;
  };
  for (const Case& c : {Case{false, 47.00, 862.00}, Case{true, 48.50, 862.00}}) {
    table.SetOirt(c.oirt);
    table.SetIndex(3);
    Extended low = 0, high = 0;
    FineSearchRange(&table, low, high);
    EXPECT_DOUBLE_EQ(static_cast<double>(low), c.low);
    EXPECT_DOUBLE_EQ(static_cast<double>(high), c.high);
    EXPECT_EQ(table.FIndex, 3);
  }
}

}  // namespace
