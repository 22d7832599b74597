#include "hamming84.h"

namespace {

// Bit n (1 to 8) of the byte, b1 being the least significant, as the standard counts.
constexpr int Bit(int byte, int n) {
  return (byte >> (n - 1)) & 1;
}

// The data bits are b2, b4, b6 and b8.
constexpr int DataOf(int byte) {
  return Bit(byte, 2) | Bit(byte, 4) << 1 | Bit(byte, 6) << 2 | Bit(byte, 8) << 3;
}

// The three checks A, B and C over their bits, each of which is odd in a codeword; the
// result has bit 0 set when A fails, bit 1 for B, bit 2 for C. A single wrong bit fails
// the checks it takes part in, and no two bits take part in the same ones (b7, the
// parity of the whole byte, in none).
constexpr int FailedChecks(int byte) {
  const int a = Bit(byte, 1) ^ Bit(byte, 2) ^ Bit(byte, 6) ^ Bit(byte, 8);
  const int b = Bit(byte, 2) ^ Bit(byte, 3) ^ Bit(byte, 4) ^ Bit(byte, 8);
  const int c = Bit(byte, 2) ^ Bit(byte, 4) ^ Bit(byte, 5) ^ Bit(byte, 6);
  return (a ^ 1) | (b ^ 1) << 1 | (c ^ 1) << 2;
}

constexpr int OddBits(int byte) {
  int ones = 0;
  for (int n = 1; n <= 8; ++n) ones += Bit(byte, n);
  return ones & 1;
}

constexpr std::array<uint8_t, 256> MakeCorrected() {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const int failed = FailedChecks(byte);
    if (OddBits(byte)) {
      // Whole-byte parity holds: no error, or an even number of them.
      table[byte] = failed == 0 ? uint8_t(DataOf(byte)) : kHammingRejected;
      continue;
    }
    // One wrong bit (or three): the failed checks name it.
    for (int n = 1; n <= 8; ++n) {
      const int takesPartIn = FailedChecks(0) ^ FailedChecks(1 << (n - 1));
      if (takesPartIn == failed) table[byte] = uint8_t(DataOf(byte ^ (1 << (n - 1))));
    }
  }
  return table;
}

constexpr std::array<uint8_t, 256> kCorrected = MakeCorrected();

}  // namespace

const std::array<uint8_t, 256>& Hamming84Corrected() {
  return kCorrected;
}

uint8_t Hamming84Codeword(int d) {
  // P1 to P3 make checks A to C odd, P4 the whole byte.
  const int d1 = d & 1, d2 = d >> 1 & 1, d3 = d >> 2 & 1, d4 = d >> 3 & 1;
  const int p1 = 1 ^ d1 ^ d3 ^ d4, p2 = 1 ^ d1 ^ d2 ^ d4, p3 = 1 ^ d1 ^ d2 ^ d3;
  int byte = p1 | d1 << 1 | p2 << 2 | d2 << 3 | p3 << 4 | d3 << 5 | d4 << 7;
  if (!OddBits(byte)) byte |= 1 << 6;
  return uint8_t(byte);
}
