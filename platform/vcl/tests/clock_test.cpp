#include <gtest/gtest.h>

#include "SysUtils.hpp"
#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"

namespace {

// Now() is the machine's boot time plus its emulated uptime, in days since 1899-12-30.
TEST(Clock, NowFollowsTheEmulatedClock) {
  pc::testing::BareMachine vm;  // starts 2026-12-16 08:00:00
  const double before = Now();
  EXPECT_EQ(before, EncodeDate(2026, 12, 16) + EncodeTime(8, 0, 0, 0));
  pc::Sleep(1500 * 1000);
  const double after = Now();
  EXPECT_NEAR((after - before) * 86400e3, 1500.0, 0.01);
  int h, m, s, ms;
  DecodeTime(EncodeTime(8, 10, 0, 0), h, m, s, ms);
  EXPECT_EQ(h * 10000 + m * 100 + s, 81000);
}

TEST(Clock, EncodeDateChecksItsParts) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_EQ(EncodeDate(2000, 2, 29) - EncodeDate(2000, 2, 28), 1.0);
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

// Decoding gives back the date encoded, the time of day ignored, before 1970 too.
TEST(Clock, DecodeDateUndoesEncodeDate) {
  struct Case {
    int year, month, day;
  };
  for (const Case c :
       {Case{1899, 12, 30}, Case{1969, 12, 31}, Case{2000, 2, 29}, Case{2026, 12, 17}}) {
    int year = 0, month = 0, day = 0;
    DecodeDate(EncodeDate(c.year, c.month, c.day) + EncodeTime(23, 59, 0, 0), year, month, day);
    EXPECT_EQ(year * 10000 + month * 100 + day, c.year * 10000 + c.month * 100 + c.day);
  }
}

}  // namespace
