// The packet slots as the firmware fills them: one 52-byte record per packet, line number
// and frame position in the card's bit order.
#pragma once

#include "air/packet.h"

#include <array>
#include <cstdint>
#include <vector>

namespace card {

using Window = std::array<uint8_t, 0x1000>;

// Slots 0 to n-1 get the field's packets in line order; the rest are marked empty (line 0,
// frame position 15), which the driver's acceptance test drops.
void WriteSlots(Window& memory, const std::vector<air::Packet>& packets, int64_t field);

// Every slot marked empty.
void ClearSlots(Window& memory);

}  // namespace card
