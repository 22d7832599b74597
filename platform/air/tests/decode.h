// Reading packets back in tests, by the rules of the standard checked bit by bit: a slow
// decoder of its own, independent of the coder under test and of the receiver library.
#pragma once

#include "air/packet.h"

#include <bit>
#include <string>

namespace airtest {

// The value of a Hamming 8/4 byte, or -1 when any of its four parity checks fails
// (section 8.2; bits b1 to b8 from the least significant).
inline int Unham(uint8_t byte) {
  auto bit = [byte](int b) { return byte >> (b - 1) & 1; };
  const bool a = (bit(1) + bit(2) + bit(6) + bit(8)) % 2 == 1;
  const bool b = (bit(2) + bit(3) + bit(4) + bit(8)) % 2 == 1;
  const bool c = (bit(2) + bit(4) + bit(5) + bit(6)) % 2 == 1;
  const bool d = std::popcount(byte) % 2 == 1;
  if (!a || !b || !c || !d) return -1;
  return bit(2) | bit(4) << 1 | bit(6) << 2 | bit(8) << 3;
}

struct Address {
  int magazine;  // 1 to 8
  int row;
};

inline Address AddressOf(const air::PacketBytes& p) {
  const int a = Unham(p[0]), b = Unham(p[1]);
  if (a < 0 || b < 0) return {-1, -1};
  return {(a & 7) == 0 ? 8 : a & 7, (a >> 3) | b << 1};
}

inline int Ham(const air::PacketBytes& p, int i) {
  return Unham(p[i]);
}

// Header page number 0x100 to 0x8FF, or -1.
inline int PageOf(const air::PacketBytes& p) {
  const Address a = AddressOf(p);
  if (a.row != 0 || Ham(p, 2) < 0 || Ham(p, 3) < 0) return -1;
  return a.magazine << 8 | Ham(p, 3) << 4 | Ham(p, 2);
}

inline int SubcodeOf(const air::PacketBytes& p) {
  return (Ham(p, 7) & 3) << 12 | Ham(p, 6) << 8 | (Ham(p, 5) & 7) << 4 | Ham(p, 4);
}

// National option C12 C13 C14 as a number, C12 most significant.
inline int NationalOptionOf(const air::PacketBytes& p) {
  const int b = Ham(p, 9);
  return (b >> 1 & 1) << 2 | (b >> 2 & 1) << 1 | (b >> 3 & 1);
}

// Characters from byte `from` on with the parity bit removed; kParityError marks a byte
// that fails the parity check (an even number of ones).
inline constexpr char kParityError = char(0xFF);
inline std::string Text(const air::PacketBytes& p, size_t from = 2) {
  std::string s;
  for (size_t i = from; i < p.size(); ++i)
    s += std::popcount(p[i]) % 2 == 1 ? char(p[i] & 0x7F) : kParityError;
  return s;
}

}  // namespace airtest
