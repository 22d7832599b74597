/*
 * Maps configuration values to the capture options, one function per key; each recognises only its
 * non-default words ("parallel", "auto", "utf8", "mend") and returns the default enumerator
 * otherwise.
 */
#include "captureoptions.h"

#include <SysUtils.hpp>

TMagazineMode MagazineModeFromKey(const AnsiString& value) {
  const AnsiString key = LowerCase(Trim(value));
  if (key == "parallel") return TMagazineMode::Parallel;
  if (key == "auto") return TMagazineMode::Auto;
  return TMagazineMode::Serial;
}

TPageTextMode PageTextModeFromKey(const AnsiString& value) {
  return LowerCase(Trim(value)) == "utf8" ? TPageTextMode::Utf8 : TPageTextMode::Czech;
}

TReceptionMode ReceptionModeFromKey(const AnsiString& value) {
  return LowerCase(Trim(value)) == "mend" ? TReceptionMode::Mend : TReceptionMode::Strict;
}
