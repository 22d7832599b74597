/*
 * Reads the headers of PES packets and the EN 300 472 data units inside them. ParsePesStart
 * classifies a packet from however many bytes have arrived so far. It stays kIncomplete until
 * enough bytes are there, then gives the packet's total size, the offset of its data_identifier
 * and its PTS. The caller passes the bytes from dataStart on to DecodeDataUnits. That appends one
 * TeletextLine for each well-formed unit, with every byte bit-reversed through a table built at
 * compile time.
 */
#include "air/teletext_pes.h"

#include <array>

namespace air {
namespace {

constexpr uint8_t kFirstEbuDataId = 0x10, kLastEbuDataId = 0x1F;
constexpr uint8_t kUnitTeletext = 0x02, kUnitSubtitle = 0x03;
constexpr uint8_t kTeletextUnitLength = 0x2C;
constexpr uint8_t kFramingCode = 0xE4;  // 0x27 sent first bit lowest

// Entry i holds i with bit k moved to bit 7-k, so 0x01 maps to 0x80 and 0x03 to 0xC0.
constexpr std::array<uint8_t, 256> MakeReversal() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (i & 1 << bit) r |= 0x80 >> bit;
    table[size_t(i)] = uint8_t(r);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kReversal = MakeReversal();

// A 33-bit time stamp from its five bytes (section 2.4.3.7), marker bits ignored.
uint64_t TimeStamp(const uint8_t* p) {
  // 3 bits from p[0], 8 from p[1], 7 from p[2], 8 from p[3] and 7 from p[4] make the 33 bits.
  return uint64_t(p[0] >> 1 & 7) << 30 | uint64_t(p[1]) << 22 | uint64_t(p[2] >> 1) << 15 |
         uint64_t(p[3]) << 7 | uint64_t(p[4] >> 1);
}

}  // namespace

uint8_t ReverseBits(uint8_t b) {
  return kReversal[b];
}

PesStart ParsePesStart(const uint8_t* p, size_t size) {
  PesStart start;
  // The start code is judged only once three bytes are there; fewer cannot yet be called broken.
  if (size >= 3 && (p[0] != 0 || p[1] != 0 || p[2] != 1)) {
    start.kind = PesStart::kBroken;
    return start;
  }
  if (size < 4) return start;
  if (p[3] != kPrivateStream1) {
    start.kind = PesStart::kOther;
    return start;
  }
  if (size < 9) return start;
  // PES_packet_length counts the bytes after the six-byte prefix, so 178 gives a size of 184; 0
  // means the length is unbounded.
  const size_t length = size_t(p[4] << 8 | p[5]);
  start.size = length == 0 ? 0 : 6 + length;
  // p[8] is PES_header_data_length; for example 36 puts the data_identifier at offset 45.
  start.dataStart = 9 + size_t(p[8]);
  // The two top bits of p[6] must read 10, and a bounded packet must have its data start inside
  // it.
  if ((p[6] & 0xC0) != 0x80 || (start.size != 0 && start.dataStart >= start.size)) {
    start.kind = PesStart::kBroken;
    return start;
  }
  if (p[6] & 0x30) {
    start.kind = PesStart::kScrambled;
    return start;
  }
  // The data_identifier has not arrived yet, so the kind stays kIncomplete even though size and
  // dataStart are filled in.
  if (size <= start.dataStart) return start;
  if (p[7] & 0x80) {  // PTS_DTS_flags 10 or 11: the PTS comes first
    // A PTS needs five header bytes.
    if (p[8] < 5) {
      start.kind = PesStart::kBroken;
      return start;
    }
    start.pts = TimeStamp(p + 9);
  }
  const uint8_t id = p[start.dataStart];
  start.kind =
      id >= kFirstEbuDataId && id <= kLastEbuDataId ? PesStart::kTeletext : PesStart::kOther;
  return start;
}

size_t DecodeDataUnits(const uint8_t* data, size_t size, bool whole, TeletextPes& out) {
  size_t rejected = 0;
  size_t at = 1;  // after the data_identifier
  while (at + 2 <= size) {
    const uint8_t id = data[at], length = data[at + 1];
    const uint8_t* unit = data + at + 2;
    // A unit that runs past the end counts as rejected only in whole data and only if it is
    // teletext.
    if (at + 2 + length > size) {
      if (whole && (id == kUnitTeletext || id == kUnitSubtitle)) ++rejected;
      break;
    }
    // The position advances before the unit is filtered, so a skipped unit cannot stall the loop.
    at += 2 + size_t(length);
    if (id != kUnitTeletext && id != kUnitSubtitle) continue;  // stuffing, other services
    if (length != kTeletextUnitLength || unit[1] != kFramingCode) {
      ++rejected;
      continue;
    }
    TeletextLine line;
    line.firstField = unit[0] & 0x20;
    line.lineOffset = unit[0] & 0x1F;
    line.subtitle = id == kUnitSubtitle;
    for (size_t i = 0; i < line.bytes.size(); ++i) line.bytes[i] = kReversal[unit[2 + i]];
    out.lines.push_back(line);
  }
  return rejected;
}

}  // namespace air
