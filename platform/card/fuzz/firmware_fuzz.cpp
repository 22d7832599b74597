// Fuzz target for the card's loader: any image, downloaded through the card's window as
// the library does it, after a reset. The first input byte is not part of the image: when
// odd, the image's length and CRC are made right, so that the fuzzer gets past them. The
// firmware must run exactly when the whole image arrived and the check finds it intact, and
// an image the check finds intact must be whole groups of three.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "card/card.h"
#include "card/card_part.h"
#include "card/firmware_image.h"
#include "card_driver.h"
#include "pc/testing/virtual_machine.h"

namespace {

void MakeLengthAndCrcRight(std::vector<uint8_t>& image) {
  if (image.size() < card::kImageOverhead) return;
  const size_t length = image.size() - card::kImageOverhead;
  image[3] = uint8_t(length);
  image[4] = uint8_t(length >> 8);
  image[5] = uint8_t(length >> 16);
  const size_t body = image.size() - 3;
  const uint32_t crc = card::Crc24(image.data(), body);
  image[body] = uint8_t(crc >> 16);
  image[body + 1] = uint8_t(crc >> 8);
  image[body + 2] = uint8_t(crc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pc::testing::VirtualMachine vm("[Card]\nBase=0xD0000\nIRQ=10\n");
  if (size == 0) return 0;
  std::vector<uint8_t> image(data + 1, data + size);
  if (data[0] & 1) MakeLengthAndCrcRight(image);
  const bool intact = card::CheckFirmwareImage(image).empty();
  if (intact && image.size() % 3 != 0) std::abort();

  cardtest::CardDriver driver;
  const int code = driver.Startup(image);
  pc::Sleep(100000);
  const bool runs = card::FindCard(1)->phase() == card::Card::Phase::Running;
  if (runs != (code == 0 && intact)) std::abort();
  return 0;
}
