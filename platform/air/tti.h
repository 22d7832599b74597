// Teletext page files (".tti"): one page per file, its subpages one after another, each
// opened by a PN line. The lines this service reads:
//   DE,text            description (kept, not sent)
//   PN,mppss           page mpp (hexadecimal, 100 to 8FF), subpage ss
//   SC,ssss            subcode (hexadecimal)
//   PS,xxxx            page status: 0x8000 transmit, 0x4000 C4 erase, bits 0 to 6 C5 to
//                      C11, bits 7 to 9 C12 to C14
//   CT,n,T|C           subpages change every n seconds (T) or every n cycles (C)
//   OL,r,text          row r; characters below 0x20 written as ESC + (c + 0x40) or as a
//                      byte 0x80 to 0x9F (c + 0x80); UTF-8 letters are converted for the
//                      page's national option
//   FL,a,b,c,d,e,f     the six editorial links (row 27)
// Other commands (RE, DS, SP, PF, ...) are accepted and ignored.
#pragma once

#include "air/result.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace air {

struct TtiSubpage {
  int subcode = 0;
  uint16_t status = 0x8000;
  std::map<int, std::string> rows;  // row 0 to 25 -> 40 characters, 7-bit codes
  std::optional<std::array<int, 6>> links;
};

struct TtiPage {
  int number = 0;  // 0x100 to 0x8FF
  std::string description;
  int cycleSeconds = 8;
  bool cycleTimed = true;
  std::vector<TtiSubpage> subpages;
};

// Parses the text of one page file. `name` is used in messages: "name:line: what".
Result<TtiPage> ParseTti(std::string_view text, const std::string& name);

// Reads and parses a page file.
Result<TtiPage> LoadTti(const std::string& path);

// Page status bits.
inline constexpr uint16_t kStatusTransmit = 0x8000;
inline constexpr uint16_t kStatusErase = 0x4000;
int NationalOptionOf(uint16_t status);

}  // namespace air
