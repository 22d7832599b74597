// A plain INI reader that keeps line numbers, so that every complaint about a file can
// name the line. Sections and keys compare without regard to case; ';' starts a comment.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace pc {

// A fault in a file the user gave; what() is "FILE:LINE: problem".
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws "FILE:LINE: problem" (line 0: "FILE: problem"), the problem at most a few hundred
// characters long and its control bytes written as \xNN.
[[noreturn]] void ThrowConfigError(const std::string& file, int line, const std::string& problem);

struct IniEntry {
  std::string key;
  std::string value;
  int line = 0;
};

struct IniSection {
  std::string name;
  int line = 0;
  std::vector<IniEntry> entries;

  // nullptr when the key is absent.
  const IniEntry* Find(const std::string& key) const;
};

class IniFile {
 public:
  // Throws ConfigError for a file that cannot be read, a line that is neither a section,
  // a key=value pair, a comment nor empty, a key before any section, or a repeated section
  // or key.
  static IniFile Load(const std::string& path);
  static IniFile Parse(const std::string& path, const std::string& text);

  const std::string& path() const { return path_; }
  const std::vector<IniSection>& sections() const { return sections_; }
  const IniSection* Find(const std::string& section) const;

 private:
  std::string path_;
  std::vector<IniSection> sections_;
};

bool EqualNoCase(const std::string& a, const std::string& b);
std::string Trim(const std::string& text);
// How a text file is stored: its bytes as they are (ANSI or UTF-8), or UTF-8 or UTF-16
// after a byte order mark.
enum class TextEncoding { Plain, Utf8Mark, Utf16Little, Utf16Big };
// The bytes of the file `path` as UTF-8 (or ANSI) text without the mark, and how they were
// stored. Throws ConfigError "FILE: problem" for UTF-16 cut short.
std::string DecodeText(const std::string& path, const std::string& bytes, TextEncoding* encoding);
// `text` (UTF-8, or ANSI bytes, each of which then stands for itself) stored as `encoding`,
// with its byte order mark: what DecodeText reads back.
std::string EncodeText(const std::string& text, TextEncoding encoding);
// Reads a whole text file as UTF-8 (or ANSI) with '\n' line ends: a byte order mark is
// dropped, UTF-16 is converted, and CR LF and CR alone end lines as LF does. Throws
// ConfigError "FILE: problem" for a file that cannot be read, a folder, or bytes that are
// not text.
std::string ReadTextFile(const std::string& path);
// User text for a message: in double quotes, cut short with "..." when it is long. Control
// bytes of a message show as \xNN (ThrowConfigError writes them so).
std::string Quoted(const std::string& text);

}  // namespace pc
