// The air's trace: lines on stderr starting "Air: ", written when VORNAK_TRACE names the
// air (pc/trace.h). What a source skipped, and why, shows here.
#pragma once

namespace air {

bool TraceOn();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace air
