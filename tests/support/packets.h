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

// A packet of row `row` whose data start with the 7-bit `codes` (control codes among
// them), padded with spaces.
inline DecodedPacket Codes(int row, const std::vector<int>& codes) {
  DecodedPacket p = Row(row, "");
  for (size_t i = 0; i < codes.size() && i < 40; ++i) p.Data[i] = Odd(codes[i]);
  return p;
}

// A header packet; `clock` stands for the time that every transmission changes.
inline DecodedPacket Header(const std::string& clock = "12:00:00") {
  return Row(0, std::string(32 - clock.size(), ' ') + clock);
}

// A Hamming 8/4 codeword, as a header carries its page and subcode digits.
inline uint8_t Ham(int d) {
  static const uint8_t kCodewords[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                         0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};
  return kCodewords[d & 15];
}

// A header of `page` (hexadecimal form: 0x1A5 is page 1A5, 0x8xx is magazine 8) with the
// subcode written as its four digits S4 S3 S2 S1 (0x0314), and 32 characters of text.
inline DecodedPacket PageHeader(int page, int subcode = 0, const std::string& text = "") {
  DecodedPacket p = Row(0, std::string(8, ' ') + text, (page >> 8) & 7);
  p.Data[0] = Ham(page);
  p.Data[1] = Ham(page >> 4);
  for (int i = 0; i < 4; ++i) p.Data[2 + i] = Ham(subcode >> (4 * i));
  p.Data[6] = Ham(0);
  p.Data[7] = Ham(0);
  return p;
}

// The subpage number the library gives for subcode digits S4 S3 S2 S1 with no control bits.
inline int SubPageOf(int subcode) {
  const int s1 = subcode & 15, s2 = (subcode >> 4) & 7, s3 = (subcode >> 8) & 15,
            s4 = (subcode >> 12) & 3;
  return s1 + 10 * s2 + 80 * (s3 + 10 * s4);
}

}  // namespace testpackets

#endif
