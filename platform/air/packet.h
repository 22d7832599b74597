// Teletext packets as they go on air: 42 bytes, two Hamming 8/4 address bytes and 40
// data bytes (ETS 300 706 section 7.1), and the coding of the packets this service sends.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace air {

using PacketBytes = std::array<uint8_t, 42>;

// One sliced packet: the TV line (6 to 21) that carried it and its 42 bytes.
struct Packet {
  uint8_t line = 0;
  PacketBytes bytes{};
};

// Magazine 1 to 8 (8 is sent as 0); row 0 to 31.
PacketBytes AddressOnly(int magazine, int row);

// Control bits of a page header (section 9.3.1.3), C4 to C14.
struct HeaderControl {
  bool erase = false;           // C4
  bool newsflash = false;       // C5
  bool subtitle = false;        // C6
  bool suppressHeader = false;  // C7
  bool update = false;          // C8
  bool interrupted = false;     // C9
  bool inhibitDisplay = false;  // C10
  bool serial = true;           // C11: magazines sent one after another
  int nationalOption = 0;       // C12 C13 C14 read as a binary number, C12 most significant
};

// National options of the default character set group.
inline constexpr int kNationalEnglish = 0;
inline constexpr int kNationalCzech = 6;

// Page header, row 0: page number 0x100 to 0x8FF (units and tens may be 0xF for
// time-filling headers), subcode 0x0000 to 0x3F7F, and the 32 characters of columns 8
// to 39, which get odd parity here.
PacketBytes HeaderPacket(int page, int subcode, const HeaderControl& control,
                         std::string_view text32);

// Display row 1 to 25 of magazine 1 to 8: 40 characters, given as 7-bit codes.
PacketBytes RowPacket(int magazine, int row, std::string_view text40);

// Editorial links of row 27, designation 0 (section 9.6.1): six page numbers 0x100 to
// 0x8FF (0x8FF-style numbers with units and tens 0xF mean "no link"), subcode 0x3F7F.
PacketBytes LinkPacket(int page, const std::array<int, 6>& links);

// A 7-bit character with its parity bit set so that the byte holds an odd number of ones
// (section 8.1).
uint8_t WithOddParity(uint8_t c);

// The Hamming 8/4 codeword of a 4-bit value (section 8.2), as sent for address and control
// nibbles.
uint8_t Hamming84(int nibble);

}  // namespace air
