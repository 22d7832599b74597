#include "card/firmware_image.h"

#include <cstring>

namespace card {
namespace {

constexpr uint32_t kCrcPoly = 0x864CFB;
constexpr uint32_t kCrcInit = 0xB704CE;
constexpr size_t kPayloadSize = 4089;  // the image is 4098 bytes: 1366 groups, 7 blocks
constexpr char kBanner[] = "KELDRIN VBI SLICER FIRMWARE 2.31 ";

}  // namespace

uint32_t Crc24(const uint8_t* data, size_t size) {
  uint32_t crc = kCrcInit;
  for (size_t i = 0; i < size; ++i) {
    crc ^= uint32_t(data[i]) << 16;
    for (int bit = 0; bit < 8; ++bit) {
      crc <<= 1;
      if (crc & 0x1000000) crc ^= kCrcPoly;
    }
  }
  return crc & 0xFFFFFF;
}

std::vector<uint8_t> MakeFirmwareImage() {
  std::vector<uint8_t> image(kImageMark, kImageMark + 3);
  image.push_back(uint8_t(kPayloadSize));
  image.push_back(uint8_t(kPayloadSize >> 8));
  image.push_back(uint8_t(kPayloadSize >> 16));
  // The program: a banner, then code bytes from a fixed sequence (the microcontroller
  // here is emulated, so its code is never executed).
  std::vector<uint8_t> payload(kPayloadSize);
  std::memcpy(payload.data(), kBanner, sizeof kBanner - 1);
  uint32_t state = 0x2E50;
  for (size_t i = sizeof kBanner - 1; i < payload.size(); ++i) {
    state = state * 1103515245u + 12345u;
    payload[i] = uint8_t(state >> 16);
  }
  image.insert(image.end(), payload.begin(), payload.end());
  const uint32_t crc = Crc24(image.data(), image.size());
  image.push_back(uint8_t(crc >> 16));
  image.push_back(uint8_t(crc >> 8));
  image.push_back(uint8_t(crc));
  return image;
}

std::string CheckFirmwareImage(const std::vector<uint8_t>& image) {
  if (image.size() < kImageOverhead) return "shorter than mark, length and CRC";
  if (std::memcmp(image.data(), kImageMark, 3) != 0) return "no image mark";
  // The download moves whole groups, so no intact image can end inside one.
  if (image.size() % 3 != 0)
    return "holds " + std::to_string(image.size()) + " bytes, not whole groups of three";
  const size_t length = image[3] | image[4] << 8 | image[5] << 16;
  if (image.size() != length + kImageOverhead)
    return "holds " + std::to_string(image.size()) + " bytes, the length says " +
           std::to_string(length + kImageOverhead);
  const size_t body = image.size() - 3;
  const uint32_t crc = uint32_t(image[body]) << 16 | image[body + 1] << 8 | image[body + 2];
  if (Crc24(image.data(), body) != crc) return "CRC mismatch";
  return "";
}

}  // namespace card
