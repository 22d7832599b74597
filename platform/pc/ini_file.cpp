#include "pc/ini_file.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace pc {

void ThrowConfigError(const std::string& file, int line, const std::string& problem) {
  throw ConfigError(file + ":" + std::to_string(line) + ": " + problem);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError(path + ": cannot read the file");
  std::ostringstream text;
  text << in.rdbuf();
  std::string contents = text.str();
  // Files saved by Windows editors may begin with a UTF-8 byte order mark.
  if (contents.rfind("\xEF\xBB\xBF", 0) == 0) contents.erase(0, 3);
  return contents;
}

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

IniFile IniFile::Load(const std::string& path) { return Parse(path, ReadTextFile(path)); }

IniFile IniFile::Parse(const std::string& path, const std::string& text) {
  IniFile ini;
  ini.path_ = path;
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    std::string line = raw;
    if (size_t semicolon = line.find(';'); semicolon != std::string::npos) line.resize(semicolon);
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') ThrowConfigError(path, number, "a section header lacks its ']'");
      std::string name = Trim(line.substr(1, line.size() - 2));
      if (name.empty()) ThrowConfigError(path, number, "a section without a name");
      if (const IniSection* earlier = ini.Find(name))
        ThrowConfigError(path, number,
                         "section [" + name + "] again (first at line " +
                             std::to_string(earlier->line) + ")");
      ini.sections_.push_back({name, number, {}});
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos)
      ThrowConfigError(path, number, "expected key=value, found \"" + line + "\"");
    std::string key = Trim(line.substr(0, equals));
    if (key.empty()) ThrowConfigError(path, number, "a value without a key");
    if (ini.sections_.empty())
      ThrowConfigError(path, number, "key " + key + " comes before any section");
    IniSection& section = ini.sections_.back();
    if (const IniEntry* earlier = section.Find(key))
      ThrowConfigError(path, number,
                       "key " + key + " again in [" + section.name + "] (first at line " +
                           std::to_string(earlier->line) + ")");
    section.entries.push_back({key, Trim(line.substr(equals + 1)), number});
  }
  return ini;
}

}  // namespace pc
