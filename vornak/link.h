// The library's side of the two device links: one exchange with the virtual device, and
// the byte-wide card-memory access that the start-up and the tuner use on either link.
#pragma once

#include <cstdint>

namespace vornak {

// One request to the virtual device: function `function` with the 100-byte input and
// output blocks of the library state; the output block and the returned count are
// zeroed first. The call's own result is not used.
void Exchange(uint32_t function);

uint8_t ReadCardByte(uint16_t address);
void WriteCardByte(uint16_t address, uint8_t value);

// Resets the card, notes its tuner, tests that it answers and downloads the firmware.
// Returns an open result code: 0, 3, 4 or 5.
int32_t CardStartup();

}  // namespace vornak
