// Page and subpage numbers of header packets, in both page-number forms.
#include "vornak.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kCodewords[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                    0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

// A header record of magazine m (0 for magazine 8) with page digits tens/units and
// subcode digits s1..s4, each digit Hamming-coded as broadcast.
DecodedPacket Header(uint8_t m, int tens, int units, int s1 = 0, int s2 = 0, int s3 = 0,
                     int s4 = 0) {
  DecodedPacket p{};
  p.Magazine = m;
  p.Row = 0;
  p.Data[0] = kCodewords[units];
  p.Data[1] = kCodewords[tens];
  p.Data[2] = kCodewords[s1];
  p.Data[3] = kCodewords[s2];
  p.Data[4] = kCodewords[s3];
  p.Data[5] = kCodewords[s4];
  for (int i = 6; i < 40; ++i) p.Data[i] = 0x20;
  return p;
}

class PageNumber : public ::testing::Test {
 protected:
  void TearDown() override { VornakPageNumInHex(0); }
};

TEST_F(PageNumber, BothFormsWeighTheDigitsAsTheirBase) {
  struct Case {
    uint8_t magazine;
    int tens, units;
    int32_t hex, decimal;
  };
  const Case cases[] = {
      {0, 0, 0, 0x800, 800},  // magazine 0 stands for magazine 8
      {1, 0, 0, 0x100, 100},   {0, 9, 9, 0x899, 899},
      {1, 15, 15, 0x1FF, 265},  // time-filling page 1FF: 100 + 150 + 15
      {4, 2, 5, 0x425, 425},   {7, 10, 3, 0x7A3, 803},
  };
  for (const Case& c : cases) {
    const DecodedPacket p = Header(c.magazine, c.tens, c.units);
    VornakPageNumInHex(1);
    EXPECT_EQ(VornakPageNumFromPacket(&p), c.hex);
    VornakPageNumInHex(0);
    EXPECT_EQ(VornakPageNumFromPacket(&p), c.decimal);
  }
}

TEST_F(PageNumber, UndecodableDigitOrMagazineGives254) {
  DecodedPacket units_bad = Header(1, 0, 0);
  units_bad.Data[0] = 0x14;  // one bit away from the codeword of 0
  DecodedPacket tens_bad = Header(1, 0, 0);
  tens_bad.Data[1] = 0x00;
  DecodedPacket magazine_bad = Header(1, 2, 3);
  magazine_bad.Magazine = 255;
  for (int hex = 0; hex <= 1; ++hex) {
    VornakPageNumInHex(hex);
    EXPECT_EQ(VornakPageNumFromPacket(&units_bad), 254);
    EXPECT_EQ(VornakPageNumFromPacket(&tens_bad), 254);
    EXPECT_EQ(VornakPageNumFromPacket(&magazine_bad), 254);
  }
  // In decimal form the error value is also the number of page 254; in hex no valid
  // page (0x100 to 0x8FF) can be 254.
  VornakPageNumInHex(0);
  const DecodedPacket page254 = Header(2, 5, 4);
  EXPECT_EQ(VornakPageNumFromPacket(&page254), 254);
}

TEST_F(PageNumber, FormFlagTakesTheLowByteAsBoolean) {
  const DecodedPacket p = Header(1, 0, 0);
  VornakPageNumInHex(0x100);  // low byte 0: decimal
  EXPECT_EQ(VornakPageNumFromPacket(&p), 100);
  VornakPageNumInHex(0x2);
  EXPECT_EQ(VornakPageNumFromPacket(&p), 0x100);
}

TEST_F(PageNumber, RecordIsNotChanged) {
  const DecodedPacket before = Header(3, 1, 2, 4, 5, 6, 7);
  DecodedPacket p = before;
  VornakPageNumFromPacket(&p);
  VornakSubPageNumFromPacket(&p);
  EXPECT_EQ(0, memcmp(&p, &before, sizeof p));
}

TEST(SubPageNumber, LowerPairCountsTo79AndUpperPairIsWeighedBy80) {
  struct Case {
    int s4, s3, s2, s1;  // subcode digits as written: S4 S3 S2 S1
    int32_t expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},      {0, 0, 0, 1, 1},    {0, 0, 7, 9, 79},  {0, 1, 0, 0, 80},
      {1, 0, 0, 0, 800},    {3, 9, 7, 9, 3199}, {0, 0, 0, 15, 15},  // hex digit keeps its weight
      {4, 0, 8, 0, 0},       // control bits C4 (in S2) and C5 (in S4) set, all digits 0
      {0xC, 0, 0xF, 0, 70},  // C4..C6 masked off: S2 & 7 = 7, S4 & 3 = 0
  };
  for (const Case& c : cases) {
    const DecodedPacket p = Header(1, 0, 0, c.s1, c.s2, c.s3, c.s4);
    EXPECT_EQ(VornakSubPageNumFromPacket(&p), c.expected) << c.s4 << c.s3 << c.s2 << c.s1;
  }
}

TEST(SubPageNumber, AnyUndecodableDigitGives254) {
  for (int digit = 0; digit < 4; ++digit) {
    DecodedPacket p = Header(1, 0, 0, 1, 2, 3, 1);
    p.Data[2 + digit] ^= 0x01;
    EXPECT_EQ(VornakSubPageNumFromPacket(&p), 254) << "digit S" << digit + 1;
  }
}

}  // namespace
