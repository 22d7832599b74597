// The separators of the user's locale. The stand-in knows the locales it supports
// itself and never asks the host, so a program behaves alike on every host.
#include <cstdlib>
#include <memory>
#include <mutex>

#include "SysUtils.hpp"
#include "pc/clock.h"
#include "pc/machine.h"

vcl::LocaleChar DecimalSeparator(&vcl::FormatSettings::decimal);
vcl::LocaleChar ThousandSeparator(&vcl::FormatSettings::thousand);
vcl::LocaleChar TimeSeparator(&vcl::FormatSettings::time);

namespace vcl {
namespace {

struct KnownLanguage {
  const char* language;
  FormatSettings settings;
};

// By language; the territory does not change the separators of these.
constexpr KnownLanguage kLanguages[] = {
    {"C", {'.', ',', ':'}},  {"POSIX", {'.', ',', ':'}}, {"en", {'.', ',', ':'}},
    {"cs", {',', ' ', ':'}}, {"sk", {',', ' ', ':'}},    {"pl", {',', ' ', ':'}},
    {"hu", {',', ' ', ':'}}, {"fr", {',', ' ', ':'}},    {"ru", {',', ' ', ':'}},
    {"de", {',', '.', ':'}}, {"nl", {',', '.', ':'}},    {"it", {',', '.', ':'}},
    {"es", {',', '.', ':'}},
};

// The settings belong to the program's process on its machine, so every machine booted in
// one host process reads its own locale.
struct LocaleState : pc::LibraryData {
  std::mutex mutex;
  bool loaded = false;
  FormatSettings settings;
};

[[maybe_unused]] const bool g_registered = [] {
  pc::RegisterLibrary(pc::Library::ClassLibrary, [] {
    return std::unique_ptr<pc::LibraryData>(std::make_unique<LocaleState>());
  });
  return true;
}();

LocaleState& State() {
  return pc::Machine::Get().process().Data<LocaleState>(pc::Library::ClassLibrary);
}

std::string UserLocaleName() {
  std::string name = pc::MachineLocale();
  if (!name.empty()) return name;
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

void Load(LocaleState& state) {
  FormatSettings settings;
  if (!SettingsOfLocale(UserLocaleName(), settings)) settings = FormatSettings{};
  state.settings = settings;
  state.loaded = true;
}

}  // namespace

bool SettingsOfLocale(const std::string& name, FormatSettings& out) {
  // "cs_CZ.UTF-8@euro" -> language "cs"
  std::string language = name.substr(0, name.find_first_of(".@"));
  language = language.substr(0, language.find('_'));
  for (const KnownLanguage& known : kLanguages) {
    if (language == known.language) {
      out = known.settings;
      return true;
    }
  }
  return false;
}

LocaleChar::operator char() const {
  LocaleState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.loaded) Load(state);
  return state.settings.*field_;
}

LocaleChar& LocaleChar::operator=(char value) {
  LocaleState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.loaded) Load(state);
  state.settings.*field_ = value;
  return *this;
}

}  // namespace vcl

void GetFormatSettings() {
  vcl::LocaleState& state = vcl::State();
  std::lock_guard<std::mutex> lock(state.mutex);
  vcl::Load(state);
}
