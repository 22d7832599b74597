// Fuzz target for the reader of virtual device images: any bytes. An image it accepts must
// be a device of the card, named VORNAKc with c's identifier, and an image made for that
// name and identifier must read back as the same device.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "win95/vxd_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  const auto identity =
      win95::ReadVxdImage(std::string(reinterpret_cast<const char*>(data), size), &why);
  if (!identity) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (identity->name.size() != 7 || identity->id != win95::DeviceIdOf(identity->name[6]))
    std::abort();
  const auto again =
      win95::ReadVxdImage(win95::MakeVxdImage(identity->name, identity->id), nullptr);
  if (!again || again->name != identity->name || again->id != identity->id) std::abort();
  return 0;
}
