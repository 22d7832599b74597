// Packet intake through the holding slot, and the card's interrupt count. A packet is
// fetched with one request when the slot is empty and stays there until a caller takes
// it, so VornakPacketReady may be asked any number of times without losing a packet.
#include <windows.h>

#include <cstring>

#include "codetables.h"
#include "link.h"
#include "state.h"

namespace {

using vornak::kHamming;
using vornak::kNotDecodable;
using vornak::LibraryState;
using vornak::LinkKind;
using vornak::State;

// Row from the two address bytes: row bits R2..R5 in the second, R1 in the top data bit
// of the first. 254 when either byte is not a Hamming 8/4 codeword.
int32_t RowOf(uint8_t first, uint8_t second) {
  const uint8_t a = kHamming[first], b = kHamming[second];
  if (a == kNotDecodable || b == kNotDecodable) return VORNAK_ROW_BAD_ADDRESS;
  return 2 * b + (a > 7 ? 1 : 0);
}

// Whether a packet is held, fetching one when none is. The exports share it directly
// rather than calling each other through the library's export table.
bool PacketHeld(LibraryState& s) {
  if (s.packetHeld) return true;
  if (s.link == LinkKind::VirtualDevice) {
    vornak::Exchange(vxd::kFetchPacket);
    if (s.returned == 0) return false;
    std::memcpy(&s.holding, s.output, sizeof s.holding);
    s.packetHeld = true;
    return true;
  }
  // The driver's record goes straight into the holding slot: copying it there from
  // another buffer would read it back before the processor has finished storing it.
  static_assert(tele::kRecordSize == sizeof s.holding, "a read fills the holding slot");
  s.returned = 0;
  ReadFile(s.device, &s.holding, tele::kRecordSize, &s.returned, nullptr);
  if (static_cast<int32_t>(s.returned) <= 0) return false;
  s.packetHeld = true;
  return true;
}

}  // namespace

extern "C" {

VORNAK_EXPORT VornakBool VORNAKAPI VornakPacketReady(void) {
  return PacketHeld(State()) ? 1 : 0;
}

VORNAK_EXPORT int32_t VORNAKAPI VornakGetPacket(DecodedPacket* record) {
  LibraryState& s = State();
  if (!PacketHeld(s)) {
    record->Row = VORNAK_ROW_NO_PACKET;
    return VORNAK_ROW_NO_PACKET;
  }
  std::memcpy(record, s.holding.TTXPacket, sizeof s.holding.TTXPacket);
  const uint8_t first = record->Magazine;
  record->Row = uint8_t(RowOf(first, record->Row));
  // An undecodable address leaves the raw first address byte in place of the magazine.
  if (record->Row != VORNAK_ROW_BAD_ADDRESS) record->Magazine = kHamming[first] & 7;
  s.packetHeld = false;
  return record->Row;
}

VORNAK_EXPORT int32_t VORNAKAPI VornakGetHWPacket(TVornakPacket* buffer) {
  LibraryState& s = State();
  if (!PacketHeld(s)) return VORNAK_ROW_NO_PACKET;
  *buffer = s.holding;
  // The card writes these two in its own bit order; callers get them the usual way round.
  buffer->TVLineNum = vornak::kReversal[buffer->TVLineNum];
  buffer->FramePos = vornak::kReversal[buffer->FramePos];
  s.packetHeld = false;
  return RowOf(buffer->TTXPacket[0], buffer->TTXPacket[1]);
}

VORNAK_EXPORT int32_t VORNAKAPI VornakGetIRQCount(void) {
  LibraryState& s = State();
  if (s.link == LinkKind::VirtualDevice) {
    vornak::Exchange(vxd::kGetIrqCount);
    return int32_t(uint32_t(s.output[0]) | uint32_t(s.output[1]) << 8 |
                   uint32_t(s.output[2]) << 16 | uint32_t(s.output[3]) << 24);
  }
  // A failed request keeps the count of the last one that worked.
  tele::InfoStruct info{};
  s.returned = 0;
  if (DeviceIoControl(s.device, tele::IOCTL_TELE_GET_INFO, nullptr, 0, &info, sizeof info,
                      &s.returned, nullptr) &&
      s.returned >= sizeof info)
    s.info = info;
  return int32_t(s.info.INT_Count);
}

}  // extern "C"
