// Colours as red, green and blue.
#include <Graphics.hpp>

namespace vcl {

uint32_t ColorToRGB(TColor color) {
  uint32_t value = static_cast<uint32_t>(color);
  if (value & 0x80000000u) {
    // The standard Windows scheme.
    switch (value & 0xFF) {
      case 5:
        return 0xFFFFFF;  // window
      case 8:
        return 0x000000;  // window text
      case 15:
        return 0xC0C0C0;  // button face
      case 18:
        return 0x000000;  // button text
      default:
        return 0xC0C0C0;
    }
  }
  // 0x00BBGGRR to 0xRRGGBB.
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

}  // namespace vcl
