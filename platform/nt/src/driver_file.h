// A driver's image file looked at before it is loaded: a file cut short would be mapped
// past its end and bring the program down at the first touch of the missing pages.
#pragma once

#include <string>

namespace nt::detail {

// Empty when the file at `path` is a whole shared object for this machine, else what is
// wrong with it ("missing", "cut short: ...").
std::string CheckDriverFile(const std::string& path);

}  // namespace nt::detail
