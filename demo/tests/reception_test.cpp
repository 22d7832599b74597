// The reception as the viewer shows it, without a window or a machine: the quality rule
// of a tick and the header row's text.
#include <gtest/gtest.h>

#include <string>

#include "reception.h"

namespace {

using Level = Quality::Level;

// The share of decoded packets, a tenth when none decoded; green only when all did,
// yellow above 90 %, red at 90 % and below.
TEST(Reception, QualityOfATick) {
  struct Case {
    uint16_t good, bad;
    double share;
    Level level;
  } cases[] = {
      {0, 0, 0.1, Level::Poor},
      {0, 7, 0.1, Level::Poor},
      {20, 0, 1.0, Level::Good},
      {19, 1, 0.95, Level::Fair},
      {9, 1, 0.9, Level::Poor},
      {901, 99, 0.901, Level::Fair},
      {65535, 1, 65535.0 / 65536, Level::Fair},
  };
  for (const Case& c : cases) {
    const Quality q = QualityOf(c.good, c.bad);
    EXPECT_DOUBLE_EQ(q.share, c.share) << c.good << "/" << c.bad;
    EXPECT_EQ(q.level, c.level) << c.good << "/" << c.bad;
  }
}

TEST(Reception, BarWidthIsTheShareOfTheFullWidthRounded) {
  EXPECT_EQ(BarWidth(1.0, 104), 104);
  EXPECT_EQ(BarWidth(0.1, 104), 10);   // 10.4
  EXPECT_EQ(BarWidth(0.95, 104), 99);  // 98.8
  EXPECT_EQ(BarWidth(0.5, 103), 52);   // 51.5 rounds up
}

// A header row's bytes with odd parity; columns 8 to 39 come out, a control code as a
// blank and a byte with a parity error as character 255.
TEST(Reception, HeaderTextIsColumnsEightToThirtyNine) {
  auto odd = [](char c) {
    const auto b = uint8_t(c);
    return uint8_t(__builtin_popcount(b) % 2 ? b : b | 0x80);
  };
  DecodedPacket header{};
  const std::string columns =
      "12345678"
      "VLTAVA\x07"
      "100 st 16.12. 08:00:00   ";
  for (size_t i = 0; i < 40; ++i) header.Data[i] = odd(i < columns.size() ? columns[i] : ' ');
  header.Data[10] ^= 0x80;  // the 'T' of VLTAVA with a parity error
  EXPECT_EQ(HeaderText(header), std::string("VL\xFF"
                                            "AVA 100 st 16.12. 08:00:00   "));
}

}  // namespace
