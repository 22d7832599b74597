// The three decoding tables of teletext reception (ETS 300 706): bit reversal for bytes
// the card writes in its own bit order, odd parity for character bytes (section 8.1),
// Hamming 8/4 for address and control bytes (section 8.2). Each is generated from its
// rule when the library is compiled.
#pragma once

#include <array>
#include <cstdint>

namespace vornak {

using ByteTable = std::array<uint8_t, 256>;

inline constexpr uint8_t kNotDecodable = 255;

// b with bit 0 swapped with bit 7, bit 1 with bit 6, and so on.
constexpr uint8_t ReverseBits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= uint8_t(0x80u >> i);
  return r;
}

// Hamming 8/4 codeword of d (0 to 15), with the standard's bit b1 as the least
// significant bit: data bits D1..D4 sit in b2, b4, b6, b8 and the protection bits
// P1..P4 in b1, b3, b5, b7, each chosen to give its group odd parity.
constexpr uint8_t HammingCodeword(uint8_t d) {
  const unsigned d1 = d & 1, d2 = (d >> 1) & 1, d3 = (d >> 2) & 1, d4 = (d >> 3) & 1;
  const unsigned p1 = 1 ^ d1 ^ d3 ^ d4;
  const unsigned p2 = 1 ^ d1 ^ d2 ^ d4;
  const unsigned p3 = 1 ^ d1 ^ d2 ^ d3;
  const unsigned p4 = 1 ^ p1 ^ d1 ^ p2 ^ d2 ^ p3 ^ d3 ^ d4;
  return uint8_t(p1 | d1 << 1 | p2 << 2 | d2 << 3 | p3 << 4 | d3 << 5 | p4 << 6 | d4 << 7);
}

constexpr ByteTable MakeReversalTable() {
  ByteTable t{};
  for (int b = 0; b < 256; ++b) t[b] = ReverseBits(uint8_t(b));
  return t;
}

// b AND 0x7F when b holds an odd number of 1 bits, otherwise 255.
constexpr ByteTable MakeParityTable() {
  ByteTable t{};
  for (int b = 0; b < 256; ++b) {
    int ones = 0;
    for (int i = 0; i < 8; ++i) ones += (b >> i) & 1;
    t[b] = (ones & 1) ? uint8_t(b & 0x7F) : kNotDecodable;
  }
  return t;
}

// d for the exact codeword of d; 255 for the other 240 bytes (no error correction).
constexpr ByteTable MakeHammingTable() {
  ByteTable t{};
  t.fill(kNotDecodable);
  for (uint8_t d = 0; d < 16; ++d) t[HammingCodeword(d)] = d;
  return t;
}

inline constexpr ByteTable kReversal = MakeReversalTable();
inline constexpr ByteTable kParity = MakeParityTable();
inline constexpr ByteTable kHamming = MakeHammingTable();

}  // namespace vornak
