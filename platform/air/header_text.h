// The text of a header row's columns 8 to 39: service name, page number, date and clock.
#pragma once

#include <cstdint>
#include <string>

namespace air {

// `name` is in 7-bit codes already. Czech pages get Czech day names ("st 16.12."), others
// English ones ("Wed16 Dec"). Always 32 characters.
std::string HeaderText(const std::string& name, int page, int64_t localMicros, int nationalOption);

}  // namespace air
