// The debugger attached to the emulated PC: what the kernel prints arrives here, is kept
// in memory for the life of the machine and, when the profile names a DebugLog file, is
// written there as it happens.
#pragma once

#include <string>

namespace pc {

void DebugOutput(const std::string& text);
// Everything printed on the running machine so far.
std::string DebugOutputText();

}  // namespace pc
