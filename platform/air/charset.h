// Text from Unicode to the 7-bit codes a broadcaster sends. National characters take the
// codes of the page's national option (ETS 300 706 section 15.2); other accented letters
// lose their accent, since a receiver could not show them anyway.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace air {

// The 7-bit code for one Unicode character under the national option, or nothing when
// the option has no code for it and no plain letter stands in for it.
std::optional<uint8_t> TeletextCode(char32_t c, int nationalOption);

// Decodes one UTF-8 sequence at the start of s. Returns the character and its length, or
// nothing when s does not start with a well-formed multi-byte sequence.
struct Utf8Char {
  char32_t c;
  size_t length;
};
std::optional<Utf8Char> DecodeUtf8(std::string_view s);

// A whole UTF-8 string in 7-bit codes; characters without a code become '?'.
std::string ToTeletext(std::string_view utf8, int nationalOption);

}  // namespace air
