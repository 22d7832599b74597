// The sources of digital and live signals, as a station's entry in the profile names them:
//
//   ts:PATH[#PID]      teletext from a transport stream; a recording is looped
//   tsonce:PATH[#PID]  a recording played once, then off air
//   t42live:PATH       42-byte packets as they arrive
//
// A transport stream on a pipe or a character device (a DVB dvr device), or "-" for
// standard input, is live; so is every t42live: source. Live sources need the real clock.
#pragma once

#include "air/air.h"

#include <optional>

namespace air {

// Nothing when `source_text` names none of these sources.
std::optional<Result<std::unique_ptr<Source>>> MakeSignalSource(const std::string& source_text,
                                                                const PathResolver& resolve,
                                                                bool realClock);

// "PATH#PID" split into its parts; a '#' not followed by a number belongs to the path.
// The message says what is wrong with a PID out of range.
Result<std::pair<std::string, std::optional<uint16_t>>> SplitPid(const std::string& text);

}  // namespace air
