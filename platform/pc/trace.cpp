/*
 * Reports each unsupported call of a part once on stderr, and writes printf-style trace lines for
 * the parts that VORNAK_TRACE names. Trace asks Tracing first on every call, so the variable
 * decides each line.
 */
#include "pc/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>

#include "pc/ini_file.h"

namespace pc {
namespace {

std::mutex g_mu;
// Never destroyed: parts may speak from another library's exit handler.
std::set<std::string>& Said() {
  static auto* said = new std::set<std::string>;
  return *said;
}

}  // namespace

void Unsupported(const std::string& who, const std::string& call, const std::string& what) {
  {
    std::lock_guard<std::mutex> guard(g_mu);
    // The key is the part and the call joined by a newline, so `what` plays no part: a second
    // report of the same call with other text is dropped. Only the set is under the lock; the
    // print happens outside it.
    if (!Said().insert(who + "\n" + call).second) return;
  }
  std::fprintf(stderr, "%s: %s: %s\n", who.c_str(), call.c_str(), what.c_str());
}

bool Tracing(const std::string& who) {
  // Read on every call, so there is no cached list. Each comma-separated name is trimmed and
  // compared without case, so "NT, Card" turns on "nt" and "card".
  const char* names = std::getenv("VORNAK_TRACE");
  if (!names) return false;
  std::istringstream list(names);
  for (std::string name; std::getline(list, name, ',');) {
    name = Trim(name);
    if (EqualNoCase(name, who) || EqualNoCase(name, "all")) return true;
  }
  return false;
}

void Trace(const std::string& who, const char* format, ...) {
  if (!Tracing(who)) return;
  char text[512];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts longer text to 511 characters plus the terminator, so an overlong line is
  // shortened, not overrun.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", who.c_str(), text);
}

}  // namespace pc
