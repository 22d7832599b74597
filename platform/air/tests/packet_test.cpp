// Packets as this service codes them, read back by the rules of the standard.
#include "air/packet.h"
#include "decode.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using airtest::Ham;

// The sixteen codewords as the standard lists them (EN 300 706 table 3, b8 to b1 read as
// a byte), each decoding to its value; one flipped bit makes any of them undecodable.
TEST(Packets, HammingCodewordsAreTheStandardsAndOneBitErrorShows) {
  const uint8_t table[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                             0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(air::Hamming84(n), table[n]) << n;
    EXPECT_EQ(airtest::Unham(table[n]), n) << n;
    for (int bit = 0; bit < 8; ++bit)
      EXPECT_EQ(airtest::Unham(uint8_t(table[n] ^ 1 << bit)), -1) << n << " bit " << bit;
  }
  int decodable = 0;
  for (int b = 0; b < 256; ++b) decodable += airtest::Unham(uint8_t(b)) >= 0;
  EXPECT_EQ(decodable, 16);
}

TEST(Packets, CharactersGetOddParity) {
  for (int c = 0; c < 128; ++c) {
    const uint8_t sent = air::WithOddParity(uint8_t(c));
    EXPECT_EQ(sent & 0x7F, c);
    EXPECT_EQ(std::popcount(sent) % 2, 1) << c;
  }
}

TEST(Packets, AddressCarriesMagazineAndRow) {
  struct Case {
    int magazine, row;
  } cases[] = {{1, 0}, {8, 0}, {8, 31}, {3, 24}, {7, 27}, {4, 1}};
  for (const Case& c : cases) {
    const auto a = airtest::AddressOf(air::AddressOnly(c.magazine, c.row));
    EXPECT_EQ(a.magazine, c.magazine);
    EXPECT_EQ(a.row, c.row);
  }
}

TEST(Packets, HeaderCarriesPageSubcodeAndEveryControlBit) {
  air::HeaderControl c;
  c.erase = true;
  c.subtitle = true;
  c.update = true;
  c.inhibitDisplay = true;
  c.nationalOption = air::kNationalCzech;
  const auto p = air::HeaderPacket(0x8A5, 0x2B7C, c, "VLTAVA TV");
  EXPECT_EQ(airtest::PageOf(p), 0x8A5);
  EXPECT_EQ(airtest::SubcodeOf(p), 0x2B7C);
  EXPECT_EQ(Ham(p, 5) >> 3, 1);     // C4
  EXPECT_EQ(Ham(p, 7) >> 2, 0b10);  // C6 set, C5 clear
  EXPECT_EQ(Ham(p, 8), 0b1010);     // C10, C8
  EXPECT_EQ(Ham(p, 9) & 1, 1);      // C11 serial
  EXPECT_EQ(airtest::NationalOptionOf(p), 6);
  EXPECT_EQ(airtest::Text(p, 10), "VLTAVA TV                       ");
}

// The French option (4) must come out as C12 alone, the way the ARTE recording sends it.
TEST(Packets, NationalOptionBitOrderMatchesBroadcasts) {
  air::HeaderControl c;
  c.nationalOption = 4;
  c.serial = true;
  EXPECT_EQ(Ham(air::HeaderPacket(0x100, 0, c, ""), 9), 0b0011);
}

TEST(Packets, RowsCarryFortyCharactersOfOddParity) {
  const auto p = air::RowPacket(2, 5,
                                std::string("\x03"
                                            "Praha") +
                                    char(0x7F));
  for (size_t i = 2; i < p.size(); ++i) EXPECT_EQ(__builtin_popcount(p[i]) % 2, 1) << i;
  EXPECT_EQ(airtest::Text(p), "\x03Praha\x7F" + std::string(33, ' '));
}

TEST(Packets, LinksAreSentRelativeToTheOwnMagazine) {
  const auto p = air::LinkPacket(0x3A0, {0x100, 0x3FF, 0x8FF, 0x724, 0x456, 0x300});
  EXPECT_EQ(airtest::AddressOf(p).row, 27);
  EXPECT_EQ(Ham(p, 2), 0);  // designation 0
  const int expected[6] = {0x100, 0x3FF, 0x8FF, 0x724, 0x456, 0x300};
  for (int i = 0; i < 6; ++i) {
    const int base = 3 + 6 * i;
    const int m = (Ham(p, base + 3) >> 3) | (Ham(p, base + 5) >> 2) << 1;
    const int magazine = (m ^ 3) == 0 ? 8 : m ^ 3;
    EXPECT_EQ(magazine << 8 | Ham(p, base + 1) << 4 | Ham(p, base), expected[i]) << i;
  }
}

}  // namespace
