#include "card/slots.h"

#include "cardwin.h"
#include "codetables.h"
#include "vornak.h"

#include <cstring>

namespace card {
namespace {

constexpr uint8_t kEmptyLine = 0;
constexpr uint8_t kEmptyFramePos = 15;

void WriteSlot(Window& memory, int slot, const TVornakPacket& record) {
  std::memcpy(&memory[cardwin::SlotAddress(slot)], &record, sizeof record);
}

TVornakPacket EmptyRecord() {
  TVornakPacket r{};
  r.TVLineNum = vornak::kReversal[kEmptyLine];
  r.FramePos = vornak::kReversal[kEmptyFramePos];
  return r;
}

}  // namespace

void WriteSlots(Window& memory, const std::vector<air::Packet>& packets, int64_t field) {
  static_assert(sizeof(TVornakPacket) == cardwin::kSlotSize);
  for (int slot = 0; slot < cardwin::kSlotCount; ++slot) {
    if (size_t(slot) >= packets.size()) {
      WriteSlot(memory, slot, EmptyRecord());
      continue;
    }
    TVornakPacket r{};
    r.TVLineNum = vornak::kReversal[packets[slot].line];
    // Frame position: 0 for the first field of a frame, 1 for the second.
    r.FramePos = vornak::kReversal[field & 1];
    r.Data0 = uint8_t(packets.size());  // packets sliced in this field
    r.Data1 = uint8_t(field);           // field counter, low byte
    std::memcpy(r.TTXPacket, packets[slot].bytes.data(), sizeof r.TTXPacket);
    WriteSlot(memory, slot, r);
  }
}

void ClearSlots(Window& memory) {
  for (int slot = 0; slot < cardwin::kSlotCount; ++slot) WriteSlot(memory, slot, EmptyRecord());
}

}  // namespace card
