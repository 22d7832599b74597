// The characters of a teletext page in Unicode: the Latin G0 set with the national
// option subsets of the default (Western European) region, and the G1 block mosaics.
#ifndef CAPTURE_LATINCHARSET_H
#define CAPTURE_LATINCHARSET_H

#include <cstdint>

#include <System.hpp>

// National options, as C12 C13 C14 read as a number with C12 the most significant bit
// (EN 300 706, table 32).
enum : int {
  kNationalEnglish = 0,
  kNationalGerman = 1,
  kNationalSwedish = 2,  // Swedish, Finnish, Hungarian
  kNationalItalian = 3,
  kNationalFrench = 4,
  kNationalSpanish = 5,  // Portuguese, Spanish
  kNationalCzech = 6,    // Czech, Slovak
  kNationalOptions = 8,  // the eighth is unassigned and shows the English subset
};

// The national option a page header names; English when its control byte is damaged.
// `headerData` is the header's 40 data bytes.
int NationalOptionOf(const uint8_t* headerData);

// The character of the 7-bit code 0x20 to 0x7F under the national option.
char32_t LatinG0Char(int code, int nationalOption);

// The 128 characters of the codes 0x00 to 0x7F under the national option, for callers
// that look up a whole row.
const char32_t* LatinG0Set(int nationalOption);

// The block sextant of a mosaic code (0x20 to 0x3F, 0x60 to 0x7F): bits 1, 2, 4, 8, 16
// and 64 of the code light the cells left and right of the top, middle and bottom.
char32_t MosaicChar(int code);

// Appends the UTF-8 bytes of c.
void AppendUtf8(AnsiString& text, char32_t c);

#endif
