// What the stand-ins say on stderr while a program runs: calls they do not support, always
// and once per call, and tracing that the user switches on by part:
//   VORNAK_TRACE=nt,card   the NT kernel's and the card's tracing ("all": every part's)
#pragma once

#include <string>

namespace pc {

// "<who>: <call>: <what>" on stderr, the first time this call of this part says it.
void Unsupported(const std::string& who, const std::string& call, const std::string& what);

// Whether VORNAK_TRACE names `who`.
bool Tracing(const std::string& who);
// "<who>: <text>" on stderr when tracing of `who` is on.
void Trace(const std::string& who, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace pc
