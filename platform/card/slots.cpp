#include "card/slots.h"

#include "card_window.h"

#include <algorithm>
#include <array>
#include <cstddef>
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
  const size_t filled = std::min(packets.size(), size_t(cardwin::kSlotCount));
  for (size_t slot = 0; slot < filled; ++slot) {
    // Straight into the slot, field by field, as the record lays them out.
    uint8_t* r = &memory[cardwin::SlotAddress(int(slot))];
    r[offsetof(TVornakPacket, TVLineNum)] = kCardBitOrder[packets[slot].line];
    // Frame position: 0 for the first field of a frame, 1 for the second.
    r[offsetof(TVornakPacket, FramePos)] = kCardBitOrder[field & 1];
    r[offsetof(TVornakPacket, Data0)] = uint8_t(packets.size());  // packets sliced in this field
    r[offsetof(TVornakPacket, Data1)] = uint8_t(field);           // field counter, low byte
    std::memcpy(r + offsetof(TVornakPacket, TTXPacket), packets[slot].bytes.data(),
                sizeof(TVornakPacket::TTXPacket));
    std::memset(r + offsetof(TVornakPacket, DummyBytes), 0, sizeof(TVornakPacket::DummyBytes));
  }
  for (size_t slot = filled; slot < size_t(cardwin::kSlotCount); ++slot)
    WriteSlot(memory, int(slot), EmptyRecord());
}

void ClearSlots(Window& memory) {
  for (int slot = 0; slot < cardwin::kSlotCount; ++slot) WriteSlot(memory, slot, EmptyRecord());
}

}  // namespace card
