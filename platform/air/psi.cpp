/*
 * Parses MPEG-2 PAT and PMT sections and computes their CRC. The CRC works a byte at a time with a
 * table built at compile time. Both parsers first pass the section through Body, which accepts
 * only a current long-form section of the expected table and yields the bytes between header and
 * CRC. They then walk fixed-size entries with bounds checks, and any length that overruns gives
 * nothing.
 */
#include "air/psi.h"

#include <array>

namespace air {
namespace {

// Entry i is the register after byte i, placed in the top byte, is shifted through eight MSB-first
// division steps by the polynomial.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint16_t Pid(const uint8_t* p) {
  return uint16_t((p[0] & 0x1F) << 8 | p[1]);
}
size_t Length12(const uint8_t* p) {
  return size_t((p[0] & 0x0F) << 8 | p[1]);
}

// The part of a long-form section between its 8-byte header and its CRC, when the section
// is of `table` and currently applicable.
bool Body(const uint8_t* s, size_t size, uint8_t table, const uint8_t** begin,
          const uint8_t** end) {
  // A long form needs at least 12 bytes: an 8-byte header and a 4-byte CRC. Bit 0x80 of byte 1 is
  // section_syntax_indicator and bit 0 of byte 5 is current_next_indicator.
  if (size < 12 || s[0] != table || !(s[1] & 0x80) || !(s[5] & 0x01)) return false;
  *begin = s + 8;
  *end = s + size - 4;
  return true;
}

}  // namespace

uint32_t SectionCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = crc << 8 ^ kCrcTable[(crc >> 24 ^ data[i]) & 0xFF];
  return crc;
}

std::optional<PatSection> ParsePat(const uint8_t* s, size_t size) {
  const uint8_t *p, *end;
  // Each PAT entry is 4 bytes: a programme number and a 13-bit PID.
  if (!Body(s, size, kPatTableId, &p, &end) || (end - p) % 4 != 0) return std::nullopt;
  PatSection pat;
  pat.number = s[6];
  pat.last = s[7];
  for (; p < end; p += 4) {
    const uint16_t number = uint16_t(p[0] << 8 | p[1]);
    if (number != 0) pat.programmes.push_back({number, Pid(p + 2)});
  }
  return pat;
}

std::optional<PmtSection> ParsePmt(const uint8_t* s, size_t size) {
  const uint8_t *p, *end;
  if (!Body(s, size, kPmtTableId, &p, &end) || end - p < 4) return std::nullopt;
  PmtSection pmt;
  pmt.programme = uint16_t(s[3] << 8 | s[4]);
  // Skips the PCR PID and the programme info descriptors, whose 12-bit length follows it.
  const size_t programmeInfo = Length12(p + 2);
  p += 4;
  if (size_t(end - p) < programmeInfo) return std::nullopt;
  p += programmeInfo;
  while (p < end) {
    // Each stream entry has a 5-byte fixed part: stream type, PID and the length of its
    // descriptors.
    if (end - p < 5) return std::nullopt;
    PmtSection::Stream stream{p[0], Pid(p + 1), false};
    const size_t info = Length12(p + 3);
    p += 5;
    if (size_t(end - p) < info) return std::nullopt;
    // Descriptors are tag and length pairs. With info 6 and one descriptor of length 4, d moves
    // from p to p+6 and the loop ends; a length running past p+info rejects the section.
    for (const uint8_t* d = p; d + 2 <= p + info; d += 2 + d[1]) {
      if (d + 2 + d[1] > p + info) return std::nullopt;
      if (d[0] == kTeletextDescriptor || d[0] == kVbiTeletextDescriptor) stream.teletext = true;
    }
    p += info;
    pmt.streams.push_back(stream);
  }
  return pmt;
}

}  // namespace air
