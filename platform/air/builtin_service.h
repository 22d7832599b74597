// The embedded default station: a Czech teletext service sent in serial mode. Its pages
// are page files kept beside this source (builtin/*.tti, compiled into the library); a few
// pages are made live from the clock: a news ticker and exchange rates that change every
// minute, and a notice withdrawn a few minutes after the machine started.
#pragma once

#include "air/programme.h"

#include <memory>

namespace air {

inline constexpr int kTickerPage = 0x101;
inline constexpr int kRatesPage = 0x500;
inline constexpr int kNoticePage = 0x199;
inline constexpr int64_t kNoticeWithdrawnAfter = 5 * 60 * 1000000ll;  // since boot

// The embedded page files, parsed. Fails only if a page file in the source tree is bad.
Result<PageList> BuiltinPages();

std::unique_ptr<Programme> MakeBuiltinProgramme();

}  // namespace air
