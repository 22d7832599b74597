// Fuzz target for the programs' INI files: any file, every key of its sections read in
// every form, then one value written. The written value must read back, and every other
// value must read as before: a write never disturbs what it does not touch.
#include <IniFiles.hpp>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "pc/testing/virtual_machine.h"

namespace {

using Values = std::map<std::pair<std::string, std::string>, std::string>;

// The names in the file's [headers], as candidates; the reader decides what they are.
std::set<std::string> HeaderNames(const std::string& text) {
  std::set<std::string> names = {"GENERAL", "VARS"};
  for (size_t at = 0; (at = text.find('[', at)) != std::string::npos; ++at) {
    const size_t close = text.find_first_of("]\r\n", at);
    if (close != std::string::npos && text[close] == ']')
      names.insert(text.substr(at + 1, close - at - 1));
  }
  return names;
}

Values ReadAll(TIniFile& ini, const std::set<std::string>& sections) {
  Values values;
  TStringList keys;
  for (const std::string& section : sections) {
    ini.ReadSection(section, &keys);
    for (int i = 0; i < keys.Count; ++i) {
      const AnsiString key = keys.Strings[i];
      values[{UpperCase(section), UpperCase(key)}] = ini.ReadString(section, key, "");
      ini.ReadInteger(section, key, 0);
      ini.ReadFloat(section, key, 0);
      ini.ReadBool(section, key, false);
    }
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pc::testing::VirtualMachine vm;
  const std::string path = vm.Path("fuzz.ini");
  const std::string text(reinterpret_cast<const char*>(data), size);
  pc::testing::WriteFile(path, text);
  TIniFile ini(path);
  const std::set<std::string> sections = HeaderNames(text);
  const Values before = ReadAll(ini, sections);

  // One value written: to a key read above, or a new one, as the input's length picks.
  std::string section = "NEW", key = "KEY";
  if (!before.empty()) {
    auto it = before.begin();
    std::advance(it, size % before.size());
    std::tie(section, key) = it->first;
  }
  if (size % 7 == 0) key = "ADDED";
  const std::string value = "v" + std::to_string(size);
  ini.WriteString(section, key, value);
  if (ini.ReadString(section, key, "") != value) std::abort();

  Values after = ReadAll(ini, sections);
  after.erase({UpperCase(section), UpperCase(key)});
  for (const auto& [name, old] : before) {
    if (name == std::make_pair(UpperCase(section), UpperCase(key))) continue;
    auto it = after.find(name);
    if (it == after.end() || it->second != old) std::abort();
  }
  return 0;
}
