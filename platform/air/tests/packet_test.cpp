// Packets as this service codes them, read back through the receiver's tables.
#include "air/packet.h"
#include "decode.h"

#include <gtest/gtest.h>

namespace {

using airtest::Ham;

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
  EXPECT_EQ(Ham(p, 5) >> 3, 1);       // C4
  EXPECT_EQ(Ham(p, 7) >> 2, 0b10);    // C6 set, C5 clear
  EXPECT_EQ(Ham(p, 8), 0b1010);       // C10, C8
  EXPECT_EQ(Ham(p, 9) & 1, 1);        // C11 serial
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
  const auto p = air::RowPacket(2, 5, std::string("\x03" "Praha") + char(0x7F));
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
