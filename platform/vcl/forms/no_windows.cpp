// A build without a window toolkit: headless only.
#include "vcl/forms/display.h"

namespace vcl {

bool UseWindows() {
  return false;
}

bool ReadWindowPixels(TForm*, std::vector<uint8_t>&, int&, int&) {
  return false;
}

}  // namespace vcl
