#include "air/air_trace.h"

#include <cstdarg>
#include <cstdio>

#include "pc/trace.h"

namespace air {

bool TraceOn() {
  static const bool on = pc::Tracing("air");
  return on;
}

void Trace(const char* format, ...) {
  if (!TraceOn()) return;
  // One write per line, so that lines of several sources do not interleave.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "Air: %s\n", line);
}

}  // namespace air
