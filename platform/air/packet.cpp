#include "air/packet.h"

#include <bit>

namespace air {
namespace {

uint8_t Ham(int nibble) {
  return Hamming84(nibble);
}

void PutText(PacketBytes& p, size_t from, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i)
    p[from + i] = WithOddParity(i < text.size() ? uint8_t(text[i]) : uint8_t(' '));
}

}  // namespace

uint8_t WithOddParity(uint8_t c) {
  c &= 0x7F;
  return std::popcount(c) % 2 == 1 ? c : uint8_t(c | 0x80);
}

// Transmission order is b1 first: P1 D1 P2 D2 P3 D3 P4 D4, b1 the least significant bit.
// Each protection bit gives its group odd parity: P1 covers D1 D3 D4, P2 covers D1 D2 D4,
// P3 covers D1 D2 D3, and P4 the whole byte.
uint8_t Hamming84(int nibble) {
  const int d1 = nibble & 1, d2 = nibble >> 1 & 1, d3 = nibble >> 2 & 1, d4 = nibble >> 3 & 1;
  auto odd = [](int ones) { return (ones & 1) ^ 1; };  // the bit that makes the count odd
  const int p1 = odd(d1 + d3 + d4);
  const int p2 = odd(d1 + d2 + d4);
  const int p3 = odd(d1 + d2 + d3);
  const uint8_t without_p4 =
      uint8_t(p1 | d1 << 1 | p2 << 2 | d2 << 3 | p3 << 4 | d3 << 5 | d4 << 7);
  return uint8_t(without_p4 | odd(std::popcount(without_p4)) << 6);
}

PacketBytes AddressOnly(int magazine, int row) {
  PacketBytes p{};
  const int m = magazine & 7;
  p[0] = Ham(m | (row & 1) << 3);
  p[1] = Ham(row >> 1);
  return p;
}

PacketBytes HeaderPacket(int page, int subcode, const HeaderControl& c, std::string_view text32) {
  PacketBytes p = AddressOnly(page >> 8, 0);
  p[2] = Ham(page & 0xF);
  p[3] = Ham(page >> 4);
  p[4] = Ham(subcode & 0xF);
  p[5] = Ham((subcode >> 4 & 7) | c.erase << 3);
  p[6] = Ham(subcode >> 8 & 0xF);
  p[7] = Ham((subcode >> 12 & 3) | c.newsflash << 2 | c.subtitle << 3);
  p[8] = Ham(c.suppressHeader | c.update << 1 | c.interrupted << 2 | c.inhibitDisplay << 3);
  const int n = c.nationalOption;
  p[9] = Ham(c.serial | (n >> 2 & 1) << 1 | (n >> 1 & 1) << 2 | (n & 1) << 3);
  PutText(p, 10, text32, 32);
  return p;
}

PacketBytes RowPacket(int magazine, int row, std::string_view text40) {
  PacketBytes p = AddressOnly(magazine, row);
  PutText(p, 2, text40, 40);
  return p;
}

PacketBytes LinkPacket(int page, const std::array<int, 6>& links) {
  PacketBytes p = AddressOnly(page >> 8, 27);
  p[2] = Ham(0);  // designation code 0: editorial links
  const int magazine = (page >> 8) & 7;
  for (size_t i = 0; i < links.size(); ++i) {
    const int link = links[i];
    // The magazine of a link is sent relative to the page's own: M1 to M3 XOR.
    const int m = ((link >> 8) & 7) ^ magazine;
    uint8_t* l = &p[3 + 6 * i];
    l[0] = Ham(link & 0xF);
    l[1] = Ham(link >> 4);
    l[2] = Ham(0xF);  // subcode 3F7F: any subpage
    l[3] = Ham(0x7 | (m & 1) << 3);
    l[4] = Ham(0xF);
    l[5] = Ham(0x3 | (m >> 1) << 2);
  }
  p[39] = Ham(0xF);  // link control: row 24 shows the links
  // Bytes 40 and 41 hold the page check word, which this service does not compute.
  p[40] = 0;
  p[41] = 0;
  return p;
}

}  // namespace air
