// The library's parity decoding of every byte value, taken from it once: page ends and
// page texts ask for every byte of every row.
#ifndef CAPTURE_PARITYTABLE_H
#define CAPTURE_PARITYTABLE_H

#include <array>
#include <cstdint>

#include <vornak.h>

inline const std::array<int16_t, 256>& ParityTable() {
  static const std::array<int16_t, 256> table = [] {
    std::array<int16_t, 256> decoded{};
    for (int byte = 0; byte < 256; ++byte) decoded[byte] = int16_t(VornakFromParity(byte));
    return decoded;
  }();
  return table;
}

#endif
