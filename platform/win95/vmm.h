// The virtual machine manager of the emulated 95 family. On a machine whose profile says
// Windows=95 it owns the ISA bus's interrupt controller and opens devices "\\.\NAME" by
// loading NAME.vxd (see vxd_files.h, vxd_image.h) as the 95 family loads a dynamic virtual
// device. A loaded device stays loaded until the machine shuts down.
#pragma once

#include <memory>

#include "win95/vornak_vxd.h"

namespace win95 {

// The loaded device that serves the card of `channel` on the running machine; nullptr
// when none is loaded. For tests and diagnostics.
std::shared_ptr<VornakVxd> LoadedVxd(int channel);

}  // namespace win95
