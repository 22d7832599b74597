// Hamming 8/4 with correction, and the packet fields it mends.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "hamming84.h"
#include "mendedpacket.h"
#include "packets.h"

namespace {

using testpackets::Ham;

// The slow way: the nearest of the 16 codewords of the standard's table, when it is the
// only one that near and at most one bit away.
int Nearest(int byte) {
  int best = kHammingRejected, bestDistance = 9, tied = 0;
  for (int d = 0; d < 16; ++d) {
    const int distance = std::popcount(unsigned(byte ^ Ham(d)));
    if (distance < bestDistance) {
      best = d;
      bestDistance = distance;
      tied = 0;
    } else if (distance == bestDistance) {
      ++tied;
    }
  }
  return bestDistance <= 1 && tied == 0 ? best : kHammingRejected;
}

TEST(Hamming84, EveryByteDecodesToItsNearestCodeword) {
  int corrected = 0, rejected = 0;
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(Hamming84Corrected()[byte], Nearest(byte)) << "byte " << byte;
    if (Hamming84Corrected()[byte] == kHammingRejected)
      ++rejected;
    else
      ++corrected;
  }
  // 16 codewords, each with 8 neighbours one bit away; the other 112 bytes are rejected.
  EXPECT_EQ(corrected, 16 * 9);
  EXPECT_EQ(rejected, 112);
  for (int d = 0; d < 16; ++d) EXPECT_EQ(Hamming84Codeword(d), Ham(d)) << d;
}

// A clean packet: a header of page 2C7, subcode 3A51 with C4 set, control bytes 5 and 9.
std::vector<uint8_t> CleanHeader() {
  std::vector<uint8_t> ttx(42, 0x20);
  ttx[0] = Ham(2);  // magazine 2, R1 clear
  ttx[1] = Ham(0);  // R2 to R5
  const int digits[8] = {7, 0xC, 1, 5 | 8, 0xA, 3, 5, 9};
  for (int i = 0; i < 8; ++i) ttx[2 + i] = Ham(digits[i]);
  return ttx;
}

// Each Hamming-protected byte of a header, with one, two and three of its bits flipped
// (every such combination): one is corrected, two are rejected, three decode to another
// value. The record holds what the field decoded to, or the byte as received.
TEST(Hamming84, MendsEachFieldOfAHeader) {
  const std::vector<uint8_t> clean = CleanHeader();
  const TMendedPacket reference = MendPacket(clean.data());
  ASSERT_EQ(reference.record.Row, 0);
  ASSERT_EQ(reference.record.Magazine, 2);
  ASSERT_EQ(0, std::memcmp(reference.record.Data, clean.data() + 2, 40));
  ASSERT_FALSE(reference.numberMended);

  const char* const fields[10] = {
      "magazine and R1", "R2 to R5", "page units",    "page tens", "S1",
      "S2 and C4",       "S3",       "S4, C5 and C6", "C7 to C10", "C11 to C14"};
  for (int at = 0; at < 10; ++at) {
    for (int mask = 1; mask < 256; ++mask) {
      const int flips = std::popcount(unsigned(mask));
      if (flips > 3) continue;
      std::vector<uint8_t> ttx = clean;
      ttx[at] ^= uint8_t(mask);
      const TMendedPacket got = MendPacket(ttx.data());
      SCOPED_TRACE(std::string(fields[at]) + ", bits " + std::to_string(mask));
      if (flips == 1) {
        EXPECT_EQ(0, std::memcmp(&got.record, &reference.record, sizeof got.record));
        EXPECT_EQ(got.lostHeaderOf, kNoLostHeader);
        // The control bits name no page; the address and digits do.
        EXPECT_EQ(got.numberMended, at < 8);
      } else if (at < 2) {
        // An address: rejected with two, another row or magazine with three.
        if (flips == 2) {
          EXPECT_EQ(got.record.Row, VORNAK_ROW_BAD_ADDRESS);
          EXPECT_EQ(got.record.Magazine, ttx[0]);
        } else {
          EXPECT_NE(got.record.Row, VORNAK_ROW_BAD_ADDRESS);
          EXPECT_TRUE(got.record.Row != 0 || got.record.Magazine != 2);
        }
      } else {
        const uint8_t byte = got.record.Data[at - 2];
        if (flips == 2) {
          EXPECT_EQ(byte, ttx[at]);  // left as received: the library cannot decode it
          EXPECT_EQ(Hamming84Corrected()[byte], kHammingRejected);
        } else {
          EXPECT_NE(byte, clean[at]);
          EXPECT_NE(Hamming84Corrected()[byte], kHammingRejected);
          EXPECT_EQ(byte, Ham(Hamming84Corrected()[byte]));
        }
      }
    }
  }
}

// Only a header's eight digits are mended; the text of any row stays as received.
TEST(Hamming84, LeavesTextBytesAsReceived) {
  std::vector<uint8_t> header = CleanHeader();
  header[12] = Ham(3) ^ 1;  // data byte 10: header text, not a digit
  EXPECT_EQ(MendPacket(header.data()).record.Data[10], Ham(3) ^ 1);

  std::vector<uint8_t> row = CleanHeader();
  row[1] = Ham(3) ^ 0x40;  // row 6 with one wrong bit in its address
  const TMendedPacket got = MendPacket(row.data());
  EXPECT_EQ(got.record.Row, 6);
  EXPECT_EQ(0, std::memcmp(got.record.Data, row.data() + 2, 40));
}

// An address that cannot be mended may have been a header: of its magazine when the
// first byte reads, of any when it does not, of none when the row bits that read say
// another row.
TEST(Hamming84, SaysWhoseHeaderAnUnreadableAddressMayHaveBeen) {
  constexpr uint8_t kUnreadable = 0x15 ^ 0x03;  // codeword 0 with two bits flipped
  struct Case {
    uint8_t first, second;
    int lostHeaderOf;
  } const cases[] = {
      {Ham(5), kUnreadable, 5},                  // row 0 or an even row of magazine 5
      {Ham(5 | 8), kUnreadable, kNoLostHeader},  // R1 set: an odd row
      {kUnreadable, Ham(0), kAnyMagazine},       // row 0 or 1 of any magazine
      {kUnreadable, Ham(4), kNoLostHeader},      // row 8 or 9
      {kUnreadable, kUnreadable, kAnyMagazine},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> ttx = CleanHeader();
    ttx[0] = c.first;
    ttx[1] = c.second;
    EXPECT_EQ(MendPacket(ttx.data()).lostHeaderOf, c.lostHeaderOf)
        << int(c.first) << " " << int(c.second);
  }
}

}  // namespace
