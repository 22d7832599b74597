/*
 * Checks that each key parser trims blanks and ignores case, and that empty or misspelled text
 * falls back to Serial, Czech or Strict.
 */
#include <gtest/gtest.h>

#include "captureoptions.h"

namespace {

// The keys as written in the configuration file; a mistake gives the default, which
// is how the program behaved before the keys existed.
TEST(CaptureOptions, KeysAndTheirDefaults) {
  // Near misses such as "paralel" and "auto serial" must give Serial rather than a partial match.
  const std::pair<const char*, TMagazineMode> magazines[] = {
      {"serial", TMagazineMode::Serial},  {"parallel", TMagazineMode::Parallel},
      {"auto", TMagazineMode::Auto},      {" Parallel ", TMagazineMode::Parallel},
      {"AUTO", TMagazineMode::Auto},      {"", TMagazineMode::Serial},
      {"paralel", TMagazineMode::Serial}, {"auto serial", TMagazineMode::Serial},
  };
  for (const auto& [value, mode] : magazines) EXPECT_EQ(MagazineModeFromKey(value), mode) << value;

  // "utf-8" is not an accepted spelling, so it gives Czech.
  const std::pair<const char*, TPageTextMode> texts[] = {
      {"czech", TPageTextMode::Czech}, {"utf8", TPageTextMode::Utf8}, {"UTF8", TPageTextMode::Utf8},
      {"utf-8", TPageTextMode::Czech}, {"", TPageTextMode::Czech},
  };
  for (const auto& [value, mode] : texts) EXPECT_EQ(PageTextModeFromKey(value), mode) << value;

  // "mended" shows that a longer word beginning with a key does not match it.
  const std::pair<const char*, TReceptionMode> receptions[] = {
      {"strict", TReceptionMode::Strict}, {"mend", TReceptionMode::Mend},
      {" Mend ", TReceptionMode::Mend},   {"mended", TReceptionMode::Strict},
      {"", TReceptionMode::Strict},
  };
  for (const auto& [value, mode] : receptions)
    EXPECT_EQ(ReceptionModeFromKey(value), mode) << value;
}

}  // namespace
