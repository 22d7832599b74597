// KELDRIN.BIN, the program the card's microcontroller runs, as its loader receives it:
//
//   offset 0            'K' 'D' 0x01        mark and format version
//   offset 3            payload length      3 bytes, least significant first
//   offset 6            payload             the program (a multiple of 3 bytes)
//   last 3 bytes        CRC-24              over everything before it, most significant first
//
// The whole image is a multiple of 3 bytes, as the download moves it in groups of three.
// The loader starts the program only when mark, length and CRC all agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace card {

inline constexpr uint8_t kImageMark[3] = {'K', 'D', 0x01};
inline constexpr size_t kImageOverhead = 9;  // mark, length, CRC

// CRC-24 with the polynomial 0x864CFB and initial value 0xB704CE.
uint32_t Crc24(const uint8_t* data, size_t size);

// The firmware image of this card, always the same bytes.
std::vector<uint8_t> MakeFirmwareImage();

// Empty when the image is complete and intact, else why not.
std::string CheckFirmwareImage(const std::vector<uint8_t>& image);

}  // namespace card
