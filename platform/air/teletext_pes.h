// Teletext in PES packets as EN 300 472 carries it: PES packets of private stream 1
// (ISO/IEC 13818-1 section 2.4.3.6) whose data start with an EBU data_identifier (0x10 to
// 0x1F), followed by data units. A teletext data unit (id 0x02, or 0x03 for subtitles)
// is 44 bytes: field parity and line offset, the framing code, and the 42 bytes of the
// packet with the bits of each byte in the order they are sent on the line, first bit
// lowest, which is the reverse of how the card writes them.
#pragma once

#include "air/packet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace air {

inline constexpr uint8_t kPrivateStream1 = 0xBD;

struct TeletextLine {
  PacketBytes bytes{};     // as the card slices them
  bool firstField = true;  // field_parity
  uint8_t lineOffset = 0;  // 7 to 22 within its field, 0 when not said
  bool subtitle = false;   // data unit 0x03
};

struct TeletextPes {
  std::optional<uint64_t> pts;  // 90 kHz presentation time stamp, 33 bits
  std::vector<TeletextLine> lines;
};

// What the start of a PES packet says about it.
struct PesStart {
  enum Kind {
    kTeletext,    // private stream 1 with an EBU data_identifier
    kOther,       // a PES packet of another kind (audio in private stream 1, ...)
    kScrambled,   // PES_scrambling_control set
    kBroken,      // not a PES packet start, or its header does not fit
    kIncomplete,  // too few bytes yet to tell
  } kind = kIncomplete;
  size_t size = 0;       // whole packet from its start code; 0: until the next one starts
  size_t dataStart = 0;  // offset of the data_identifier
  std::optional<uint64_t> pts;
};

// Reads the start of a PES packet from its first `size` bytes.
PesStart ParsePesStart(const uint8_t* p, size_t size);

// Appends the teletext lines of the data units in `data` (from the data_identifier up
// to the end of the packet's data) to `out`. When `whole` is false the data end early,
// as in a packet cut short, and a unit that does not fit is left out quietly. Returns
// the number of teletext units that had to be left out: of a wrong length or framing code.
size_t DecodeDataUnits(const uint8_t* data, size_t size, bool whole, TeletextPes& out);

// The bits of a byte in reverse order.
uint8_t ReverseBits(uint8_t b);

}  // namespace air
