/*
 * Reads the machine's text files and parses them as INI. ReadTextFile first checks that the path
 * is a plain file of bounded size. It then turns a UTF-8 or UTF-16 byte order mark into plain
 * UTF-8, rejects NUL bytes and makes every line end a single LF. Parse then splits the text into
 * sections of key=value entries. EncodeText reverses DecodeText, so text can be written back in
 * the encoding it was read in. Every problem ends as a ConfigError whose text starts with the
 * path.
 */
#include "pc/ini_file.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/host_files.h"

namespace pc {

// Control bytes of the quoted text become \xNN (a tab shows as \x09); bytes from 0x80 up pass as
// they are.
void ThrowConfigError(const std::string& file, int line, const std::string& problem) {
  // Whatever of the file the problem quotes shows as text, and a screenful at most: a key
  // of binary bytes or of a megabyte is still one line.
  constexpr size_t kLongest = 300;
  std::string shown;
  for (const unsigned char c : problem) {
    // The limit is tested before each byte, so an escaped last byte can carry the shown text up to
    // three bytes past 300.
    if (shown.size() >= kLongest) {
      shown += "...";
      break;
    }
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += char(c);
    }
  }
  // Line 0: the file as a whole.
  throw ConfigError(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + shown);
}

// Sizes must match first; each byte is folded by tolower, so bytes above 0x7F compare as the C
// locale folds them.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Only space, tab, CR and LF are trimmed; text of nothing else gives "".
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

namespace {

// Two-byte example: 0xE9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// UTF-16 after its byte order mark, as Windows tools save (regedit's exports among them).
std::string FromUtf16(const std::string& path, const std::string& bytes, bool little) {
  // The check covers the whole buffer, mark included; the loop starts at 2 to pass the mark.
  if (bytes.size() % 2) throw ConfigError(path + ": UTF-16 text cut short in its last character");
  std::string out;
  for (size_t i = 2; i < bytes.size(); i += 2) {
    const uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
    uint32_t c = little ? uint32_t(b << 8 | a) : uint32_t(a << 8 | b);
    // A high surrogate joins the next unit only if one follows and it is a low surrogate: D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired half is written as it
    // stands.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const uint8_t x = uint8_t(bytes[i + 2]), y = uint8_t(bytes[i + 3]);
      const uint32_t low = little ? uint32_t(y << 8 | x) : uint32_t(x << 8 | y);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, c);
  }
  return out;
}

// The next character of UTF-8 text at `i`, which it passes; a byte that starts no
// character stands for itself.
uint32_t NextCharacter(const std::string& text, size_t& i) {
  const uint8_t first = uint8_t(text[i++]);
  // The mask keeps the lead byte's payload bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  const int more = first >= 0xF0 && first < 0xF8 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  if (first < 0x80 || more == 0 || i + more > text.size()) return first;
  uint32_t c = first & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    const uint8_t next = uint8_t(text[i + k]);
    // A bad continuation byte leaves i just past the lead byte, which then stands for itself.
    if ((next & 0xC0) != 0x80) return first;
    c = c << 6 | (next & 0x3F);
  }
  i += more;
  return c;
}

void AppendUtf16(std::string& out, uint32_t c, bool little) {
  auto unit = [&](uint32_t u) {
    const char high = char(u >> 8), low = char(u & 0xFF);
    out += little ? low : high;
    out += little ? high : low;
  };
  // Above 0xFFFF the code point is split into a surrogate pair: 0x1F600 becomes D83D then DE00.
  if (c < 0x10000) return unit(c);
  c -= 0x10000;
  unit(0xD800 + (c >> 10));
  unit(0xDC00 + (c & 0x3FF));
}

}  // namespace

// encoding is set on every path; text with no mark comes back unchanged as Plain.
std::string DecodeText(const std::string& path, const std::string& bytes, TextEncoding* encoding) {
  // Files saved by Windows editors may begin with a byte order mark.
  *encoding = TextEncoding::Plain;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    *encoding = TextEncoding::Utf8Mark;
    return bytes.substr(3);
  }
  const bool little = bytes.rfind("\xFF\xFE", 0) == 0;
  if (!little && bytes.rfind("\xFE\xFF", 0) != 0) return bytes;
  std::string text = FromUtf16(path, bytes, little);
  *encoding = little ? TextEncoding::Utf16Little : TextEncoding::Utf16Big;
  return text;
}

std::string EncodeText(const std::string& text, TextEncoding encoding) {
  if (encoding == TextEncoding::Plain) return text;
  if (encoding == TextEncoding::Utf8Mark) return "\xEF\xBB\xBF" + text;
  const bool little = encoding == TextEncoding::Utf16Little;
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (size_t i = 0; i < text.size();) AppendUtf16(out, NextCharacter(text, i), little);
  return out;
}

// NUL bytes are sought in the decoded text, so UTF-16 with its mark passes; NULs only fail text
// read as plain bytes.
std::string ReadTextFile(const std::string& path) {
  if (const std::string problem = NotAFile(path, kTextFileLimit); !problem.empty())
    throw ConfigError(path + ": " + problem);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError(path + ": cannot read the file");
  std::ostringstream text;
  text << in.rdbuf();
  TextEncoding encoding;
  const std::string contents = DecodeText(path, text.str(), &encoding);
  std::string lines;
  lines.reserve(contents.size());
  int line = 1;
  for (size_t i = 0; i < contents.size(); ++i) {
    const char c = contents[i];
    if (c == '\0')
      ThrowConfigError(path, line,
                       "a NUL byte: this is not a text file (UTF-16 needs its byte order mark)");
    // A lone CR becomes LF; a CR before an LF is dropped, and that LF is copied on the next pass.
    if (c == '\r') {
      if (i + 1 < contents.size() && contents[i + 1] == '\n') continue;
      lines += '\n';
    } else {
      lines += c;
    }
    // line counts the newlines written so far, so a NUL is reported on the line it sits in.
    if (lines.back() == '\n') ++line;
  }
  return lines;
}

// Long text is cut to its first 60 bytes, then its size is given: 100 bytes show as "<60
// bytes>..." (100 bytes).
std::string Quoted(const std::string& text) {
  constexpr size_t kShown = 60;
  if (text.size() <= kShown) return "\"" + text + "\"";
  return "\"" + text.substr(0, kShown) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

// Parse rejects keys repeated in any case, so at most one entry matches.
const IniEntry* IniSection::Find(const std::string& key) const {
  for (const auto& entry : entries)
    if (EqualNoCase(entry.key, key)) return &entry;
  return nullptr;
}

const IniSection* IniFile::Find(const std::string& section) const {
  for (const auto& s : sections_)
    if (EqualNoCase(s.name, section)) return &s;
  return nullptr;
}

IniFile IniFile::Load(const std::string& path) {
  return Parse(path, ReadTextFile(path));
}

// Lines are numbered from 1, counting blank and comment lines. A key before any section, a header
// without ']' or a name repeated in any case all throw at their line.
IniFile IniFile::Parse(const std::string& path, const std::string& text) {
  IniFile ini;
  ini.path_ = path;
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    std::string line = raw;
    // A ';' cuts the rest of the line, even inside a value: "a=b;c" gives b. The cut comes before
    // Trim, and '#' counts only as the first character left.
    if (size_t semicolon = line.find(';'); semicolon != std::string::npos) line.resize(semicolon);
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') ThrowConfigError(path, number, "a section header lacks its ']'");
      // The brackets are dropped before trimming, so "[ x ]" names section x.
      std::string name = Trim(line.substr(1, line.size() - 2));
      if (name.empty()) ThrowConfigError(path, number, "a section without a name");
      if (const IniSection* earlier = ini.Find(name))
        ThrowConfigError(
            path, number,
            "section [" + name + "] again (first at line " + std::to_string(earlier->line) + ")");
      ini.sections_.push_back({name, number, {}});
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos)
      ThrowConfigError(path, number, "expected key=value, found " + Quoted(line));
    std::string key = Trim(line.substr(0, equals));
    if (key.empty()) ThrowConfigError(path, number, "a value without a key");
    if (ini.sections_.empty())
      ThrowConfigError(path, number, "key " + key + " comes before any section");
    IniSection& section = ini.sections_.back();
    if (const IniEntry* earlier = section.Find(key))
      ThrowConfigError(path, number,
                       "key " + key + " again in [" + section.name + "] (first at line " +
                           std::to_string(earlier->line) + ")");
    // The value is trimmed and may be empty; only the first '=' splits key from value.
    section.entries.push_back({key, Trim(line.substr(equals + 1)), number});
  }
  return ini;
}

}  // namespace pc
