// Page text: a subpage as 24 lines of 40 characters for the page files, by default in
// the Windows-1250 code page with the Czech and Slovak national characters, or in UTF-8
// with the national characters the page's header names.
#ifndef CAPTURE_PAGETEXT_H
#define CAPTURE_PAGETEXT_H

#include <array>

#include <System.hpp>

#include "captureoptions.h"
#include "pagestore.h"

// By 7-bit character code: 0 keeps the character, anything else is written instead.
// Read once, when the first page is written.
extern std::array<unsigned char, 256> NationalChars;

// Lines 1 to 24 of a subpage, each empty or 40 characters, each ended by CR LF.
AnsiString RenderSubPage(TSubPage* subPage, TPageTextMode mode = TPageTextMode::Czech);
// The lines of every subpage in ascending subpage number.
AnsiString RenderPage(TPage* page, TPageTextMode mode = TPageTextMode::Czech);
// OutputDir, then Prefix, ".", and the page number as three upper-case hex digits.
// OutputDir is used as it stands, so it must end in a path separator.
AnsiString PageFileName(const AnsiString& outputDir, const AnsiString& prefix, int pageNumber);

#endif
