// The kernel debugger's output: DbgPrint text is kept and written to the profile's
// DebugLog as it happens.
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "state.h"

using namespace nt::detail;

extern "C" NTKERNELAPI ULONG DbgPrint(PCSTR Format, ...) {
  char text[512];
  va_list args;
  va_start(args, Format);
  int n = std::vsnprintf(text, sizeof text, Format, args);
  va_end(args);
  if (n < 0) return STATUS_SUCCESS;
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.dbg_mu);
  k.debug_output += text;
  // A long run keeps the newest output only, little enough that a driver which prints on
  // every request (tele does) reaches the limit within minutes rather than hours.
  constexpr size_t kKept = 256 << 10;
  if (k.debug_output.size() > kKept) k.debug_output.erase(0, k.debug_output.size() - kKept / 2);
  if (!k.debug_log_path.empty() && !k.debug_log_failed) {
    FILE* f = std::fopen(k.debug_log_path.c_str(), "a");
    const bool written = f && std::fputs(text, f) >= 0;
    if (!(f && std::fclose(f) == 0 && written)) {
      // A full disk (or /dev/full) loses the log: said once, and the program goes on.
      std::fprintf(
          stderr, "ntoskrnl: cannot write the debug log %s: %s; debug output is no longer logged\n",
          k.debug_log_path.c_str(), std::strerror(errno));
      k.debug_log_failed = true;
    }
  }
  return STATUS_SUCCESS;
}

namespace nt {

std::string DebugOutput() {
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.dbg_mu);
  return k.debug_output;
}

void ClearDebugOutput() {
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.dbg_mu);
  k.debug_output.clear();
}

}  // namespace nt
