// Writes the card's firmware image KELDRIN.BIN to the path given, for the system folder
// of the default machine and of test machines.
#include "card/firmware_image.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: keldrin_image OUTPUT\n");
    return 2;
  }
  const std::vector<uint8_t> image = card::MakeFirmwareImage();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "keldrin_image: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
