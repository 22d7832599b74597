// The check the kernel makes of a driver image before it maps it: a loadable module for
// this processor whose header, segment table and segments all lie within the file. The
// host's dynamic loader maps a module trusting these, so a cut or foreign file would
// otherwise fault inside it.
#pragma once

#include <string>

namespace nt {

// Empty when the image can be mapped, else why not ("not a driver image: ...", "truncated:
// ...").
std::string CheckDriverImage(const std::string& bytes);

}  // namespace nt
