#include "card/slots.h"

#include "card_window.h"

#include <array>
#include <cstring>

namespace card {
namespace {

// Every byte in the card's bit order, worked out once: the firmware turns two bytes of
// every slot of every field.
constexpr std::array<uint8_t, 256> kCardBitOrder = [] {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = cardwin::CardBitOrder(uint8_t(b));
  return table;
}();

void WriteSlot(Window& memory, int slot, const TVornakPacket& record) {
  std::memcpy(&memory[cardwin::SlotAddress(slot)], &record, sizeof record);
}

TVornakPacket EmptyRecord() {
  TVornakPacket r{};
  r.TVLineNum = cardwin::CardBitOrder(cardwin::kEmptyLine);
  r.FramePos = cardwin::CardBitOrder(cardwin::kEmptyFramePos);
  return r;
}

}  // namespace

void WriteSlots(Window& memory, const std::vector<air::Packet>& packets, int64_t field) {
  for (int slot = 0; slot < cardwin::kSlotCount; ++slot) {
    if (size_t(slot) >= packets.size()) {
      WriteSlot(memory, slot, EmptyRecord());
      continue;
    }
    TVornakPacket r{};
    r.TVLineNum = kCardBitOrder[packets[slot].line];
    // Frame position: 0 for the first field of a frame, 1 for the second.
    r.FramePos = kCardBitOrder[field & 1];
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
