// Building received packets for tests: rows with text, encoded with odd parity as
// broadcast, and subpages made from them.
#ifndef CAPTURE_TESTS_PACKETS_H
#define CAPTURE_TESTS_PACKETS_H

#include <cstring>
#include <string>
#include <vector>

#include <vornak.h>

namespace testpackets {

// A 7-bit code with the parity bit that makes it odd.
inline uint8_t Odd(int code) {
  int ones = 0;
  for (int b = 0; b < 7; ++b) ones += (code >> b) & 1;
  return static_cast<uint8_t>((code & 0x7F) | (ones % 2 == 0 ? 0x80 : 0));
}

// A packet of row `row` whose data are `text` padded with spaces, parity-encoded.
inline DecodedPacket Row(int row, const std::string& text, int magazine = 1) {
  DecodedPacket p;
  p.Magazine = static_cast<uint8_t>(magazine);
  p.Row = static_cast<uint8_t>(row);
  for (int i = 0; i < 40; ++i)
    p.Data[i] = Odd(i < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[i]) : ' ');
  return p;
}

// A header packet; `clock` stands for the time that every transmission changes.
inline DecodedPacket Header(const std::string& clock = "12:00:00") {
  return Row(0, std::string(32 - clock.size(), ' ') + clock);
}

}  // namespace testpackets

#endif
