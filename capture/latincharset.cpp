#include "latincharset.h"

#include <array>

#include <vornak.h>

namespace {

// The thirteen codes whose character depends on the national option (EN 300 706,
// table 36), and what each option puts there.
constexpr std::array<uint8_t, 13> kNationalCodes = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E,
                                                    0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

using Subset = std::array<char32_t, kNationalCodes.size()>;

constexpr Subset kEnglish = {U'£', U'$', U'@', U'←', U'½', U'→', U'↑',
                             U'#', U'—', U'¼', U'‖', U'¾', U'÷'};

constexpr std::array<Subset, kNationalOptions> kSubsets = {{
    kEnglish,
    {U'#', U'$', U'§', U'Ä', U'Ö', U'Ü', U'^', U'_', U'°', U'ä', U'ö', U'ü', U'ß'},  // German
    {U'#', U'¤', U'É', U'Ä', U'Ö', U'Å', U'Ü', U'_', U'é', U'ä', U'ö', U'å', U'ü'},  // Swedish
    {U'£', U'$', U'é', U'°', U'ç', U'→', U'↑', U'#', U'ù', U'à', U'ò', U'è', U'ì'},  // Italian
    {U'é', U'ï', U'à', U'ë', U'ê', U'ù', U'î', U'#', U'è', U'â', U'ô', U'û', U'ç'},  // French
    {U'ç', U'$', U'¡', U'á', U'é', U'í', U'ó', U'ú', U'¿', U'ü', U'ñ', U'è', U'à'},  // Spanish
    {U'#', U'ů', U'č', U'ť', U'ž', U'ý', U'í', U'ř', U'é', U'á', U'ě', U'ú', U'š'},  // Czech
    kEnglish,
}};

constexpr int kControlByte = 7;  // Hamming 8/4: C11, C12, C13, C14 from the lowest bit

// Sextant cells as bits 0 to 5 (top left, top right, middle left, ... bottom right).
int SextantsOf(int code) {
  return (code & 0x1F) | (code & 0x40) >> 1;
}

}  // namespace

int NationalOptionOf(const uint8_t* headerData) {
  const int control = VornakFromHemm(headerData[kControlByte]);
  if (control == 255) return kNationalEnglish;
  const int c12 = control >> 1 & 1, c13 = control >> 2 & 1, c14 = control >> 3 & 1;
  return c12 << 2 | c13 << 1 | c14;
}

const char32_t* LatinG0Set(int nationalOption) {
  // Every character of every page is looked up here: each option's set is made once.
  using Set = std::array<char32_t, 0x80>;
  static const std::array<Set, kNationalOptions> sets = [] {
    std::array<Set, kNationalOptions> made{};
    for (int option = 0; option < kNationalOptions; ++option) {
      for (int c = 0; c < 0x80; ++c) made[option][c] = static_cast<char32_t>(c);
      made[option][0x7F] = U'■';  // the G0 set's last code is a filled block
      for (size_t i = 0; i < kNationalCodes.size(); ++i)
        made[option][kNationalCodes[i]] = kSubsets[option][i];
    }
    return made;
  }();
  return sets[nationalOption & (kNationalOptions - 1)].data();
}

char32_t LatinG0Char(int code, int nationalOption) {
  return LatinG0Set(nationalOption)[code & 0x7F];
}

char32_t MosaicChar(int code) {
  // Symbols for Legacy Computing has the 60 sextants that older blocks lack, in the
  // order of these bits; empty, full and the two half columns are elsewhere.
  const int cells = SextantsOf(code);
  switch (cells) {
    case 0:
      return U' ';
    case 0b010101:
      return U'▌';
    case 0b101010:
      return U'▐';
    case 0b111111:
      return U'█';
    default:
      return 0x1FB00 + cells - 1 - (cells > 0b010101) - (cells > 0b101010);
  }
}

void AppendUtf8(AnsiString& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}
