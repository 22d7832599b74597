// A packet as the card received it, decoded with error correction: the address, and in a
// header the page number, subcode and control digits, each mended where one bit is wrong
// (hamming84.h). What comes out has the shape the receiver library gives, so the rest of
// the capture thread reads it as it reads the library's.
#ifndef CAPTURE_MENDEDPACKET_H
#define CAPTURE_MENDEDPACKET_H

#include <cstdint>

#include <vornak.h>

// Magazine values of TMendedPacket::lostHeaderOf.
inline constexpr int kNoLostHeader = -2;
inline constexpr int kAnyMagazine = -1;

struct TMendedPacket {
  // Row 254 when the address could not be mended (Magazine is then the first address
  // byte as received, as the library gives it). In a header, the eight digits of page,
  // subcode and control bits are written back as exact codewords where they could be
  // mended, and left as received where not.
  DecodedPacket record;
  // For an address that could not be mended: the magazine whose header it may have been,
  // kAnyMagazine when that cannot be told, kNoLostHeader when it was no header.
  int lostHeaderOf;
  // A header whose address, page or subcode digits had a wrong bit. Three wrong bits look
  // like one and are mended into another value, so the number it names is less sure.
  bool numberMended;
};

// `ttx` is the 42-byte packet: two address bytes, 40 data bytes.
TMendedPacket MendPacket(const uint8_t* ttx);

#endif
