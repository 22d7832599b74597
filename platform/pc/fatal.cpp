/*
 * Both flush stderr before ending the process; Fatal prefixes the message and aborts, Stop exits
 * with status 1.
 */
#include "pc/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

[[noreturn]] void Fatal(const std::string& message) {
  std::fprintf(stderr, "emulated PC: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

[[noreturn]] void Stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace pc
