// Reading packets back in tests, through the receiver library's decoding tables (which
// have their own tests against the rules).
#pragma once

#include "air/packet.h"
#include "codetables.h"

#include <string>

namespace airtest {

struct Address {
  int magazine;  // 1 to 8
  int row;
};

inline Address AddressOf(const air::PacketBytes& p) {
  const int a = vornak::kHamming[p[0]], b = vornak::kHamming[p[1]];
  if (a == 255 || b == 255) return {-1, -1};
  return {(a & 7) == 0 ? 8 : a & 7, (a >> 3) | b << 1};
}

inline int Ham(const air::PacketBytes& p, int i) { return vornak::kHamming[p[i]]; }

// Header page number 0x100 to 0x8FF, or -1.
inline int PageOf(const air::PacketBytes& p) {
  const Address a = AddressOf(p);
  if (a.row != 0 || Ham(p, 2) == 255 || Ham(p, 3) == 255) return -1;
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
// that fails the parity check.
inline constexpr char kParityError = char(0xFF);
inline std::string Text(const air::PacketBytes& p, size_t from = 2) {
  std::string s;
  for (size_t i = from; i < p.size(); ++i) {
    const uint8_t c = vornak::kParity[p[i]];
    s += c == 255 ? kParityError : char(c);
  }
  return s;
}

}  // namespace airtest
