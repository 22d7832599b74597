// Hamming 8/4 with error correction (EN 300 706, 8.2), for the packet addresses and the
// page, subcode and control digits of headers. A byte one bit away from a codeword gives
// that codeword's value; a byte two bits away from every codeword is rejected. Three wrong
// bits look like one and decode to another value: that is the code's limit.
//
// The receiver library's own decoding takes only exact codewords; this table is used in
// place of it when reception errors are mended.
#ifndef CAPTURE_HAMMING84_H
#define CAPTURE_HAMMING84_H

#include <array>
#include <cstdint>

inline constexpr uint8_t kHammingRejected = 255;

// By received byte: the data value 0 to 15, or kHammingRejected.
const std::array<uint8_t, 256>& Hamming84Corrected();

// The byte that carries the data value d (0 to 15).
uint8_t Hamming84Codeword(int d);

#endif
