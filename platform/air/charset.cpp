/*
 * Converts Unicode text to the 7-bit codes of a teletext row under a national option. TeletextCode
 * first looks a character up in the option's own table. It then lets plain ASCII through unless
 * its code belongs to a national letter, and finally strips the accent with the folding table.
 * DecodeUtf8 reads one multi-byte sequence, and ToTeletext walks a string with it, turning what
 * has no code into '?'.
 */
#include "air/charset.h"

#include "air/packet.h"

namespace air {
namespace {

struct Entry {
  char32_t c;
  uint8_t code;
};

// The thirteen national positions of the Czech/Slovak option hold these letters.
constexpr Entry kCzech[] = {
    {U'ů', 0x24}, {U'č', 0x40}, {U'ť', 0x5B}, {U'ž', 0x5C}, {U'ý', 0x5D}, {U'í', 0x5E},
    {U'ř', 0x5F}, {U'é', 0x60}, {U'á', 0x7B}, {U'ě', 0x7C}, {U'ú', 0x7D}, {U'š', 0x7E},
};

constexpr Entry kEnglish[] = {
    {U'£', 0x23}, {U'#', 0x5F}, {U'←', 0x5B}, {U'½', 0x5C}, {U'→', 0x5D}, {U'↑', 0x5E},
    {U'—', 0x60}, {U'¼', 0x7B}, {U'‖', 0x7C}, {U'¾', 0x7D}, {U'÷', 0x7E},
};

// Accented Latin letters and what is left of them without the accent.
constexpr Entry kFolded[] = {
    {U'á', 'a'}, {U'č', 'c'}, {U'ď', 'd'},  {U'é', 'e'},  {U'ě', 'e'}, {U'í', 'i'}, {U'ň', 'n'},
    {U'ó', 'o'}, {U'ř', 'r'}, {U'š', 's'},  {U'ť', 't'},  {U'ú', 'u'}, {U'ů', 'u'}, {U'ý', 'y'},
    {U'ž', 'z'}, {U'Á', 'A'}, {U'Č', 'C'},  {U'Ď', 'D'},  {U'É', 'E'}, {U'Ě', 'E'}, {U'Í', 'I'},
    {U'Ň', 'N'}, {U'Ó', 'O'}, {U'Ř', 'R'},  {U'Š', 'S'},  {U'Ť', 'T'}, {U'Ú', 'U'}, {U'Ů', 'U'},
    {U'Ý', 'Y'}, {U'Ž', 'Z'}, {U'ä', 'a'},  {U'ö', 'o'},  {U'ü', 'u'}, {U'Ä', 'A'}, {U'Ö', 'O'},
    {U'Ü', 'U'}, {U'ß', 's'}, {U'à', 'a'},  {U'è', 'e'},  {U'ç', 'c'}, {U'ô', 'o'}, {U'ľ', 'l'},
    {U'ĺ', 'l'}, {U'ŕ', 'r'}, {U'‘', '\''}, {U'’', '\''}, {U'“', '"'}, {U'”', '"'}, {U'–', '-'},
};

// Linear search; the first entry holding the character wins.
template <size_t N>
std::optional<uint8_t> Find(const Entry (&table)[N], char32_t c) {
  for (const Entry& e : table)
    if (e.c == c) return e.code;
  return std::nullopt;
}

// Codes that the national option gives to its own letters; plain ASCII there is lost.
bool IsNationalPosition(uint8_t code, int option) {
  if (option == kNationalCzech) {
    for (const Entry& e : kCzech)
      if (e.code == code) return true;
    return false;
  }
  // Every option other than Czech is checked against the English table.
  for (const Entry& e : kEnglish)
    if (e.code == code) return true;
  return false;
}

}  // namespace

std::optional<uint8_t> TeletextCode(char32_t c, int nationalOption) {
  const auto national = nationalOption == kNationalCzech ? Find(kCzech, c) : Find(kEnglish, c);
  if (national) return national;
  // Under Czech, '@' is 0x40, which č holds, so it gets no code here. It has no folded form
  // either, so it ends as nothing.
  if (c >= 0x20 && c < 0x7F && !IsNationalPosition(uint8_t(c), nationalOption)) return uint8_t(c);
  if (auto folded = Find(kFolded, c)) return folded;
  return std::nullopt;
}

std::optional<Utf8Char> DecodeUtf8(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = uint8_t(s[0]);
  size_t length;
  char32_t c;
  // Lead bytes C0 and C1, those above F4 and ASCII bytes are refused, the last because they are
  // not multi-byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (s.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto b = uint8_t(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // For "č" (C4 8D): 0x04 << 6 | 0x0D = 0x10D.
    c = c << 6 | (b & 0x3F);
  }
  return Utf8Char{c, length};
}

std::string ToTeletext(std::string_view utf8, int nationalOption) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // A byte that starts no valid sequence counts as the character of the same value, so a lone
    // 0xC4 is read as Ä and folds to A.
    char32_t c = uint8_t(utf8[i]);
    size_t length = 1;
    if (auto u = DecodeUtf8(utf8.substr(i))) {
      c = u->c;
      length = u->length;
    }
    out += char(TeletextCode(c, nationalOption).value_or('?'));
    i += length;
  }
  return out;
}

}  // namespace air
