#include "mendedpacket.h"

#include <cstring>

#include "hamming84.h"

namespace {

// Header data bytes 0 to 7: page units and tens, subcode S1 to S4 with C4 to C6, and the
// control bits C7 to C14 (EN 300 706, 9.3.1).
constexpr int kHeaderDigits = 8;
constexpr int kNumberDigits = 6;  // page units and tens, S1 to S4

}  // namespace

TMendedPacket MendPacket(const uint8_t* ttx) {
  const std::array<uint8_t, 256>& hamming = Hamming84Corrected();
  TMendedPacket mended{};
  DecodedPacket& record = mended.record;
  std::memcpy(record.Data, ttx + 2, sizeof record.Data);
  // The first address byte: magazine in its low three bits, row bit R1 in the top one;
  // the second: row bits R2 to R5.
  const uint8_t first = hamming[ttx[0]], second = hamming[ttx[1]];
  if (first == kHammingRejected || second == kHammingRejected) {
    record.Magazine = ttx[0];
    record.Row = VORNAK_ROW_BAD_ADDRESS;
    // Row 0 needs R1 to R5 all clear; whatever part was read says whether it can be.
    const bool rowMayBe0 =
        (first == kHammingRejected || first < 8) && (second == kHammingRejected || second == 0);
    if (!rowMayBe0)
      mended.lostHeaderOf = kNoLostHeader;
    else
      mended.lostHeaderOf = first == kHammingRejected ? kAnyMagazine : first & 7;
    return mended;
  }
  record.Magazine = first & 7;
  record.Row = uint8_t(2 * second + (first >> 3));
  mended.lostHeaderOf = kNoLostHeader;
  if (record.Row == 0) {
    mended.numberMended = ttx[0] != Hamming84Codeword(first) || ttx[1] != Hamming84Codeword(second);
    for (int i = 0; i < kHeaderDigits; ++i) {
      const uint8_t d = hamming[record.Data[i]];
      if (d == kHammingRejected || record.Data[i] == Hamming84Codeword(d)) continue;
      record.Data[i] = Hamming84Codeword(d);
      if (i < kNumberDigits) mended.numberMended = true;
    }
  }
  return mended;
}
