// The air's trace: lines on stderr starting "Air: ", written when the environment sets
// VORNAK_AIR_TRACE (to anything but 0). What a source skipped, and why, shows here.
#pragma once

namespace air {

bool TraceOn();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace air
