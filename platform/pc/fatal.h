// How the emulated PC stops a program: one clear line on stderr.
#pragma once

#include <string>

namespace pc {

// A fault of the emulated world (deadlock, misuse): prints the message and aborts.
[[noreturn]] void Fatal(const std::string& message);

// A fault in what the user gave (a profile, a registry file): prints it and exits with 1.
[[noreturn]] void Stop(const std::string& message);

}  // namespace pc
