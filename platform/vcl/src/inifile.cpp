// INI files: the file is read afresh for every call and rewritten whole by every write,
// which keeps comments, blank lines and the order of everything the write does not touch.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "IniFiles.hpp"
#include "hostpath.h"
#include "pc/host_files.h"
#include "pc/ini_file.h"

namespace {

struct Line {
  std::string text;
  // What the line is: a section header, a key, or neither (comment, blank, junk).
  enum Kind { Other, Section, Key } kind = Other;
  std::string name;   // section name or key, without blanks
  std::string value;  // for keys: the value as read
};

std::string Strip(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

Line Classify(const std::string& text) {
  Line line;
  line.text = text;
  const std::string body = Strip(text);
  if (body.empty() || body[0] == ';') return line;
  if (body[0] == '[') {
    const size_t close = body.find(']');
    line.kind = Line::Section;
    line.name = Strip(body.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return line;
  }
  const size_t eq = body.find('=');
  if (eq == std::string::npos) return line;
  line.kind = Line::Key;
  line.name = Strip(body.substr(0, eq));
  std::string value = Strip(body.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  line.value = value;
  return line;
}

// Whether something other than a settings file stands at `path`: a FIFO would block the
// read, a device or a huge file feed it without end. Said once on stderr; the settings
// then read as missing and cannot be written.
bool NoSettingsFile(const std::string& path) {
  const std::string problem = pc::NotAFile(path, pc::kTextFileLimit);
  if (problem.empty()) return false;
  static std::mutex mu;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> guard(mu);
  if (said.insert(path).second)
    std::fprintf(stderr, "%s: %s; its settings read as none and are not saved\n", path.c_str(),
                 problem.c_str());
  return true;
}

// The whole file, shared with other readers and writers as the system's profile calls
// share it; false when it cannot be opened or read.
bool ReadWhole(const std::string& path, std::string* text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool read = true;
  char buffer[4096];
  for (DWORD got = 0; (read = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0;)
    text->append(buffer, got);
  CloseHandle(file);
  return read;
}

// Writes the whole text to a new file of that name; false when it cannot.
bool WriteWhole(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  return CloseHandle(file) && whole;
}

// Puts `pending` in place of `path` in one step; the 95 family, which cannot rename over a
// file, deletes the old file first.
bool Replace(const std::string& pending, const std::string& path) {
  if (MoveFileExA(pending.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  const bool cleared = DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
  return cleared && MoveFileA(pending.c_str(), path.c_str());
}

// The lines of the file; none when it does not exist or cannot be read. A file in UTF-8
// or UTF-16 with its byte order mark reads as UTF-8 text; `encoding` says how it was stored,
// so that a write keeps it so.
std::vector<Line> Load(const std::string& path, pc::TextEncoding* encoding = nullptr) {
  std::vector<Line> lines;
  if (encoding) *encoding = pc::TextEncoding::Plain;
  std::string text;
  if (NoSettingsFile(path) || !ReadWhole(path, &text)) return lines;
  pc::TextEncoding stored = pc::TextEncoding::Plain;
  try {
    text = pc::DecodeText(path, text, &stored);
  } catch (const pc::ConfigError&) {
    // UTF-16 cut short in its last character: the half character reads as U+FFFD, and the
    // file stays UTF-16, so that a write cannot turn its bytes into other text.
    text = pc::DecodeText(path, text.substr(0, text.size() - 1), &stored) + "\xEF\xBF\xBD";
  }
  if (encoding) *encoding = stored;
  size_t i = 0;
  while (i < text.size()) {
    size_t stop = text.find_first_of("\r\n", i);
    if (stop == std::string::npos) stop = text.size();
    lines.push_back(Classify(text.substr(i, stop - i)));
    i = stop;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

// Index of the first header of the section.
std::optional<size_t> FindSection(const std::vector<Line>& lines, const std::string& section) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Section && CompareText(lines[i].name, section) == 0) return i;
  return std::nullopt;
}

// One past the last line of the section that starts at `header`.
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != Line::Section) ++i;
  return i;
}

std::optional<size_t> FindKey(const std::vector<Line>& lines, const std::string& section,
                              const std::string& ident) {
  const std::optional<size_t> header = FindSection(lines, section);
  if (!header) return std::nullopt;
  const size_t end = SectionEnd(lines, *header);
  for (size_t i = *header + 1; i < end; ++i)
    if (lines[i].kind == Line::Key && CompareText(lines[i].name, ident) == 0) return i;
  return std::nullopt;
}

// The whole text goes to a file beside the old one, which it then replaces (Replace): a
// write that fails half-way (a full disk) leaves the old file whole. The text keeps the
// encoding the file was read in.
void Save(const std::string& path, const AnsiString& fileName, const std::vector<Line>& lines,
          pc::TextEncoding encoding) {
  if (NoSettingsFile(path)) throw EIniFileException("Unable to write to " + fileName);
  std::string text;
  for (const Line& line : lines) text += line.text + "\r\n";
  text = pc::EncodeText(text, encoding);
  const size_t name = path.rfind('/') + 1;  // 0 when the path has no folder
  const std::string pending = path.substr(0, name) + "~" + path.substr(name) + ".tmp";
  if (!WriteWhole(pending, text) || !Replace(pending, path)) {
    DeleteFileA(pending.c_str());
    throw EIniFileException("Unable to write to " + fileName);
  }
}

}  // namespace

TIniFile::TIniFile(const AnsiString& fileName) : FileName(fileName) {}

std::string TIniFile::HostFile() const {
  if (ExtractFilePath(FileName).empty()) {
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    if (length > 0 && length < sizeof windows) return std::string(windows, length) + "/" + FileName;
  }
  return vcl::HostPath(FileName);
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& fallback) {
  const std::vector<Line> lines = Load(HostFile());
  const std::optional<size_t> key = FindKey(lines, section, ident);
  return key ? lines[*key].value : fallback;
}

int TIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int fallback) {
  return StrToIntDef(ReadString(section, ident, ""), fallback);
}

double TIniFile::ReadFloat(const AnsiString& section, const AnsiString& ident, double fallback) {
  Extended value = 0;
  return TryStrToFloat(ReadString(section, ident, ""), value) ? static_cast<double>(value)
                                                              : fallback;
}

bool TIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool fallback) {
  return ReadInteger(section, ident, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                           const AnsiString& value) {
  const std::string path = HostFile();
  pc::TextEncoding encoding;
  std::vector<Line> lines = Load(path, &encoding);
  const Line entry = Classify(ident + "=" + value);
  if (const std::optional<size_t> key = FindKey(lines, section, ident)) {
    lines[*key] = entry;
  } else if (const std::optional<size_t> header = FindSection(lines, section)) {
    // After the section's last key or header, before the blank lines that end it.
    size_t at = SectionEnd(lines, *header);
    while (at > *header + 1 && Strip(lines[at - 1].text).empty()) --at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  } else {
    if (!lines.empty() && !Strip(lines.back().text).empty()) lines.push_back(Classify(""));
    lines.push_back(Classify("[" + section + "]"));
    lines.push_back(entry);
  }
  Save(path, FileName, lines, encoding);
}

void TIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteFloat(const AnsiString& section, const AnsiString& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

void TIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

bool TIniFile::SectionExists(const AnsiString& section) {
  return FindSection(Load(HostFile()), section).has_value();
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) {
  return FindKey(Load(HostFile()), section, ident).has_value();
}

void TIniFile::ReadSection(const AnsiString& section, TStrings* keys) {
  keys->Clear();
  const std::vector<Line> lines = Load(HostFile());
  const std::optional<size_t> header = FindSection(lines, section);
  if (!header) return;
  const size_t end = SectionEnd(lines, *header);
  for (size_t i = *header + 1; i < end; ++i)
    if (lines[i].kind == Line::Key) keys->Add(lines[i].name);
}

void TIniFile::EraseSection(const AnsiString& section) {
  const std::string path = HostFile();
  pc::TextEncoding encoding;
  std::vector<Line> lines = Load(path, &encoding);
  const std::optional<size_t> header = FindSection(lines, section);
  if (!header) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*header),
              lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(lines, *header)));
  Save(path, FileName, lines, encoding);
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  const std::string path = HostFile();
  pc::TextEncoding encoding;
  std::vector<Line> lines = Load(path, &encoding);
  const std::optional<size_t> key = FindKey(lines, section, ident);
  if (!key) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*key));
  Save(path, FileName, lines, encoding);
}
