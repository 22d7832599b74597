/*
 * Turns REGEDIT4 text into a Registry, line by line. Registry::Parse joins continued hex lines,
 * requires the header, opens or reuses a key for each [path] line, and hands each value's text to
 * a Parser. The Parser carries the file and the line where the value began, so every error names
 * that line. Keys are stored under their lower-cased path, which Registry::Find lowers again on
 * lookup, while RegKey::Find compares value names without case.
 */
#include "pc/regedit.h"

#include <cctype>
#include <sstream>

#include "pc/ini_file.h"

namespace pc {
namespace {

std::string Lower(std::string text) {
  // std::tolower is applied byte by byte, under the current C locale.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool KnownRoot(const std::string& path) {
  static const char* const kRoots[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                       "HKEY_CLASSES_ROOT", "HKEY_USERS", "HKEY_CURRENT_CONFIG"};
  // The root is the text before the first backslash, or the whole path when there is none.
  std::string root = path.substr(0, path.find('\\'));
  for (const char* known : kRoots)
    if (EqualNoCase(root, known)) return true;
  return false;
}

class Parser {
 public:
  // file_ keeps a reference to `file`, which must outlive the Parser; Parse keeps both in one
  // scope.
  Parser(const std::string& file, int line) : file_(file), line_(line) {}

  [[noreturn]] void Fail(const std::string& problem) const {
    ThrowConfigError(file_, line_, problem);
  }

  // A quoted string with \\ and \" escapes, starting at text[pos] == '"'; pos ends past it.
  std::string Quoted(const std::string& text, size_t& pos) const {
    std::string out;
    // Example: the text "a\\b\"c" yields a\b"c. A backslash as the last character leaves the loop
    // and fails as a string without its closing quote.
    for (++pos; pos < text.size(); ++pos) {
      char c = text[pos];
      if (c == '"') {
        ++pos;
        return out;
      }
      if (c == '\\') {
        if (++pos >= text.size()) break;
        c = text[pos];
        if (c != '\\' && c != '"') Fail(std::string("unknown escape \\") + c + " in a string");
      }
      out += c;
    }
    Fail("a string lacks its closing quote");
  }

  std::vector<uint8_t> HexBytes(const std::string& text) const {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
      item = Trim(item);
      // Items are trimmed; an empty item passes only as the last one after at least one byte, and
      // any other empty item or item that is not two hex digits fails. Empty input gives no bytes.
      if (item.empty() && in.eof() && !bytes.empty()) break;
      if (item.size() != 2 || !std::isxdigit(static_cast<unsigned char>(item[0])) ||
          !std::isxdigit(static_cast<unsigned char>(item[1])))
        Fail(pc::Quoted(item) + " is not a hex byte");
      bytes.push_back(static_cast<uint8_t>(std::stoul(item, nullptr, 16)));
    }
    return bytes;
  }

  RegValue Value(const std::string& data) const {
    RegValue value;
    value.line = line_;
    // A quoted value is REG_SZ; only blanks may follow the closing quote.
    if (!data.empty() && data[0] == '"') {
      size_t pos = 0;
      value.type = kRegSz;
      value.text = Quoted(data, pos);
      if (!Trim(data.substr(pos)).empty()) Fail("text after a string value");
      return value;
    }
    // Exactly 8 hex digits are required: dword:00000002 gives 2, and dword:2 fails.
    if (data.rfind("dword:", 0) == 0) {
      std::string digits = data.substr(6);
      if (digits.size() != 8) Fail("a dword value needs 8 hex digits, not " + pc::Quoted(digits));
      for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
          Fail("a dword value needs 8 hex digits, not " + pc::Quoted(digits));
      value.type = kRegDword;
      value.dword = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
      return value;
    }
    if (data.rfind("hex", 0) == 0) {
      size_t colon = data.find(':');
      if (colon == std::string::npos) Fail("a hex value lacks its ':'");
      // kind is the text between "hex" and ':': empty gives REG_BINARY, and "(2)" gives type 2.
      std::string kind = data.substr(3, colon - 3);
      uint32_t type = kRegBinary;
      if (!kind.empty()) {
        if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')')
          Fail("unknown value type \"hex" + kind + "\"");
        std::string number = kind.substr(1, kind.size() - 2);
        // A type is 32 bits: at most 8 hex digits.
        if (number.size() > 8) Fail("unknown value type \"hex" + kind + "\"");
        for (char c : number)
          if (!std::isxdigit(static_cast<unsigned char>(c)))
            Fail("unknown value type \"hex" + kind + "\"");
        // Any type of up to 8 hex digits is kept as written, with its bytes raw in data.
        type = static_cast<uint32_t>(std::stoul(number, nullptr, 16));
      }
      value.type = static_cast<RegType>(type);
      value.data = HexBytes(data.substr(colon + 1));
      if (type == kRegDword) {
        // A dword as its four bytes, least significant first.
        if (value.data.size() != 4) Fail("a hex(4) value needs 4 bytes");
        // Example: bytes 02,00,00,00 give 2; each step shifts the value up a byte and ORs in the
        // next lower byte.
        for (int i = 3; i >= 0; --i) value.dword = value.dword << 8 | value.data[i];
      }
      if (type == kRegExpandSz) {
        // Windows writes these as ANSI bytes ending in NUL.
        for (uint8_t b : value.data)
          if (b) value.text += static_cast<char>(b);
      }
      return value;
    }
    Fail("unknown value " + pc::Quoted(data));
  }

 private:
  const std::string& file_;
  int line_;
};

}  // namespace

const RegValue* RegKey::Find(const std::string& name) const {
  for (const auto& value : values)
    if (EqualNoCase(value.name, name)) return &value;
  return nullptr;
}

const RegKey* Registry::Find(const std::string& path) const {
  // Keys are stored lower-cased, so lowering the argument makes the lookup ignore case.
  auto it = keys_.find(Lower(path));
  return it == keys_.end() ? nullptr : &it->second;
}

Registry Registry::Load(const std::string& path) {
  return Parse(path, ReadTextFile(path));
}

Registry Registry::Parse(const std::string& file, const std::string& text) {
  Registry registry;
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  bool header = false;
  RegKey* key = nullptr;
  while (std::getline(lines, raw)) {
    ++number;
    // number counts physical lines, while first is where the logical line began; every error cites
    // first.
    const int first = number;
    std::string line = Trim(raw);
    // A trailing backslash continues a hex list on the next line.
    while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos) {
      line.pop_back();
      if (!std::getline(lines, raw)) break;
      ++number;
      line += Trim(raw);
    }
    Parser parser(file, first);
    // Blank lines and lines starting with ';' are skipped, even before the header.
    if (line.empty() || line[0] == ';') continue;
    if (!header) {
      // The first other line must be exactly REGEDIT4.
      if (line != "REGEDIT4") parser.Fail("the file must begin with the line REGEDIT4");
      header = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') parser.Fail("a key lacks its ']'");
      std::string path = line.substr(1, line.size() - 2);
      if (!path.empty() && path[0] == '-') parser.Fail("deleting keys is not supported");
      if (!KnownRoot(path)) parser.Fail("unknown root key in [" + path + "]");
      while (!path.empty() && path.back() == '\\') path.pop_back();
      // A repeated [key] reopens the stored key: its first spelling and line are kept, and the new
      // values are added to it.
      auto [it, added] = registry.keys_.try_emplace(Lower(path));
      if (added) {
        it->second.path = path;
        it->second.line = first;
      }
      key = &it->second;
      continue;
    }
    if (!key) parser.Fail("a value before any [key]");
    std::string name;
    size_t pos = 0;
    // @ gives the default value an empty name, so @ and "" name the same value and the duplicate
    // test catches them both.
    if (line[0] == '@') {
      pos = 1;
    } else if (line[0] == '"') {
      name = parser.Quoted(line, pos);
    } else {
      parser.Fail("expected \"Name\"=value or [key], found " + pc::Quoted(line));
    }
    std::string rest = Trim(line.substr(pos));
    if (rest.empty() || rest[0] != '=') parser.Fail("a value name without '='");
    RegValue value = parser.Value(Trim(rest.substr(1)));
    value.name = name;
    // Names compare without case, so "Start" and "START" in one key fail.
    if (key->Find(name)) parser.Fail("value " + pc::Quoted(name) + " given twice");
    key->values.push_back(std::move(value));
  }
  if (!header) ThrowConfigError(file, 1, "the file must begin with the line REGEDIT4");
  return registry;
}

}  // namespace pc
