// The decoding tables, checked entry by entry against slow computations written from
// the rules, not from the generators in codetables.h.
#include "codetables.h"
#include "vornak.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>

namespace {

// The 16 Hamming 8/4 codewords as ETS 300 706 tabulates them (b1 least significant).
constexpr uint8_t kCodewords[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                    0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

// The expected byte is built by writing the eight bits as text, reversing the string and reading
// it back, so the check uses no bit arithmetic.
TEST(CodeTables, ReversalMirrorsTheBitStringOfEveryByte) {
  for (int b = 0; b < 256; ++b) {
    std::string bits = std::bitset<8>(b).to_string();
    std::string mirrored(bits.rbegin(), bits.rend());
    EXPECT_EQ(vornak::kReversal[b], std::bitset<8>(mirrored).to_ulong()) << "byte " << b;
  }
  EXPECT_EQ(vornak::kReversal[0x01], 0x80);
  // Worked case: 0x50 is 01010000, which mirrors to 00001010, or 0x0A; 200 is 11001000, which
  // mirrors to 00010011, or 0x13.
  EXPECT_EQ(vornak::kReversal[0x50], 0x0A);
  EXPECT_EQ(vornak::kReversal[200], 0x13);
}

TEST(CodeTables, ParityKeepsSevenBitsOfOddBytesOnly) {
  for (int b = 0; b < 256; ++b) {
    // A byte with an odd number of set bits keeps its low seven bits, and any other byte gives
    // 255: 0xC1 has three set bits and gives 0x41, while 0x41 has two and gives 255.
    const int expected = std::bitset<8>(b).count() % 2 == 1 ? (b & 0x7F) : 255;
    EXPECT_EQ(VornakFromParity(b), expected) << "byte " << b;
  }
}

TEST(CodeTables, HammingDecodesExactlyTheSixteenCodewords) {
  int decodable = 0;
  for (int b = 0; b < 256; ++b) {
    int expected = 255;
    for (int d = 0; d < 16; ++d)
      if (kCodewords[d] == b) expected = d;
    EXPECT_EQ(VornakFromHemm(b), expected) << "byte " << b;
    decodable += VornakFromHemm(b) != 255;
  }
  // Sixteen decodable bytes means no other byte is accepted: 0x14, one bit off 0x15, gives 255 and
  // is not corrected.
  EXPECT_EQ(decodable, 16);
}

TEST(CodeTables, ExportsUseOnlyTheLowByte) {
  struct Case {
    int32_t argument;
    int32_t parity;
    int32_t hamming;
  };
  // Arguments above 0xFF or below zero are cut to their low byte: 0x115 decodes as 0x15, and -1 as
  // 0xFF, whose eight set bits make both answers 255.
  const Case cases[] = {
      {0x20, 0x20, 255}, {0xC1, 0x41, 255}, {0x41, 255, 255},  {0xA0, 255, 255},   {0x80, 0, 255},
      {0x00, 255, 255},  {0xFF, 255, 255},  {0x7F, 0x7F, 255}, {0x17F, 0x7F, 255}, {0x15, 0x15, 0},
      {0xEA, 0x6A, 15},  {0x14, 255, 255},  {0x17, 255, 255},  {0x115, 0x15, 0},   {-1, 255, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VornakFromParity(c.argument), c.parity) << std::hex << c.argument;
    EXPECT_EQ(VornakFromHemm(c.argument), c.hamming) << std::hex << c.argument;
  }
}

}  // namespace
