/*
 * Reads a machine profile from INI text. [Machine] is checked against its own fixed key table as
 * soon as it is parsed; every other section waits for Check, which the caller runs once the
 * machine's parts have said what they own and read. CheckValue validates values by kind, and path
 * values go through Resolve, so they are relative to the profile's folder. ReadMachine then turns
 * [Machine] into typed fields with defaults. Every problem goes through Fail, which throws with
 * the file and line.
 */
#include "pc/profile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "pc/host_files.h"

namespace pc {
namespace {

// The keys of [Machine], the PC's own section.
const ProfileKey kMachineKeys[] = {
    {"Machine", "Windows", ValueKind::Text},
    {"Machine", "Clock", ValueKind::Text},
    {"Machine", "Start", ValueKind::Text},
    {"Machine", "SystemDir", ValueKind::ExistingDir},
    {"Machine", "Registry", ValueKind::ExistingFile},
    {"Machine", "DebugLog", ValueKind::OutputFile},
    {"Machine", "Locale", ValueKind::Text},
};

// Counts days from the Unix epoch. For y=1970, m=1, d=1: y becomes 1969, era 4, yoe 369, doy 306,
// doe 135080, and 4*146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts February, and so any leap day, at the end of the year; January
  // and February belong to the year before.
  y -= m <= 2;
  // Floor division for negative years, so each 400-year era starts on a multiple of 400.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March: (153*month + 2)/5 gives the cumulative days of the
  // repeating 31/30 pattern, with March as month 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from the start of era 0 to the epoch, which is why the epoch itself
  // yields 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Why the host cannot look the name up at all (too long, a loop of links), or "" when it
// can, whether or not something is there.
std::string Unusable(const std::filesystem::path& path) {
  std::error_code error;
  (void)std::filesystem::status(path, error);
  // status with an error_code never throws; a plain not-found counts as usable, and only other
  // errors give a reason.
  if (!error || error == std::errc::no_such_file_or_directory) return "";
  return error.message();
}

// The error-code forms: a name the host cannot look up is neither file nor folder.
bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

// Only trailing digits are split off; a name made only of digits, such as "12", comes back whole
// with 0, and "Card0" also gives 0, the same as an unnumbered name.
std::pair<std::string, int> SplitNumberedName(const std::string& name) {
  size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  if (digits == name.size() || digits == 0) return {name, 0};
  return {name.substr(0, digits), std::atoi(name.c_str() + digits)};
}

std::optional<int64_t> ParseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Hex needs something after the prefix. "0x" alone falls to decimal, where strtoll stops at 'x'
  // and the trailing-text test rejects it. A sign is allowed only in decimal, so "-5" parses and
  // "0x-5" does not.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.c_str() + (hex ? 2 : 0);
  // strtoll would let blanks through after "0x" or before a sign.
  if (hex ? !std::isxdigit(static_cast<unsigned char>(*begin))
          : !(std::isdigit(static_cast<unsigned char>(*begin)) ||
              (*begin == '-' && std::isdigit(static_cast<unsigned char>(begin[1])))))
    return std::nullopt;
  char* end = nullptr;
  // errno is reset so that ERANGE from a value out of range, such as twenty decimal digits, is
  // caught.
  errno = 0;
  long long value = std::strtoll(begin, &end, hex ? 16 : 10);
  // end must reach the terminator: "12abc" stops at 'a' and fails; "0x1F" gives 31.
  if (errno != 0 || end == begin || *end != '\0') return std::nullopt;
  return value;
}

std::optional<double> ParseNumber(const std::string& text) {
  // Only a digit or '-' may lead, so "+1", ".5" and leading blanks fail even though strtod would
  // take them.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
    return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod accepts exponents such as 1e3; an overflow to infinity, or "-inf", fails the isfinite
  // test.
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> ParseLocalDateTime(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail;
  // The trailing %c catches any character after the seconds, so a count of 7 means extra text and
  // fails, and fewer than 6 means a missing field. The widths cap digits but accept fewer, so
  // single-digit fields pass.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  // February allows 29 here; the leap test below rejects it in common years.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years before 1970 are refused, so the result is never negative.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || s > 59 ||
      h < 0 || mi < 0 || s < 0)
    return std::nullopt;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return std::nullopt;
  int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // The int64_t factors keep the arithmetic out of int. For "1970-01-02 00:00:01": days is 1, and
  // (1*24*60*60)*1000000 + 1000000 = 86401000000.
  return ((days * 24 + h) * 60 + mi) * 60 * int64_t{1000000} + s * int64_t{1000000};
}

Profile Profile::Load(const std::string& path) {
  return Parse(path, ReadTextFile(path));
}

Profile Profile::Parse(const std::string& path, const std::string& text) {
  Profile profile;
  profile.ini_ = IniFile::Parse(path, text);
  // Nothing at all is a file saved empty by mistake, or the wrong file.
  if (profile.ini_.sections().empty())
    profile.Fail(0, "the profile is empty: it names no section, not even [Machine]");
  // The folder is made absolute now, so later calls to Resolve do not depend on the working
  // directory at the time of the call.
  std::filesystem::path dir = std::filesystem::absolute(std::filesystem::path(path)).parent_path();
  profile.dir_ = dir.lexically_normal().string();
  // Only [Machine] is checked here, against its fixed table; other sections are checked by Check.
  if (const IniSection* machine = profile.ini_.Find("Machine")) {
    for (const auto& entry : machine->entries) {
      const ProfileKey* known = nullptr;
      for (const ProfileKey& key : kMachineKeys)
        if (EqualNoCase(key.key, entry.key)) known = &key;
      if (!known)
        profile.Fail(entry.line, "unknown key " + entry.key + " in [" + machine->name + "]");
      // Path values are tested on the host here, so a missing Registry file is reported at its own
      // line before ReadMachine resolves it.
      profile.CheckValue(entry, known->kind);
    }
  }
  // Runs after the key checks, so ReadMachine sees only known keys whose path values passed
  // CheckValue.
  profile.ReadMachine();
  return profile;
}

void Profile::Fail(int line, const std::string& problem) const {
  ThrowConfigError(path(), line, problem);
}

// Example: with dir_ /p, the value "sys\a.ini" becomes /p/sys/a.ini, while an absolute value
// ignores dir_. lexically_normal folds ".." without touching the disk, and the result is passed
// through FileInAnyCase.
std::string Profile::Resolve(const std::string& value) const {
  std::string p = value;
  std::replace(p.begin(), p.end(), '\\', '/');
  std::filesystem::path resolved(p);
  if (resolved.is_relative()) resolved = std::filesystem::path(dir_) / resolved;
  return FileInAnyCase(resolved.lexically_normal().string());
}

void Profile::Check(const std::vector<ProfileSection>& sections,
                    const std::vector<ProfileKey>& keys, const PartFinder& elsewhere) const {
  // What a part that the machine does not boot would make of it.
  auto hint = [&](const std::string& section, const std::string& key) -> std::string {
    // elsewhere may be empty, the default, and then no hint is added.
    const std::string part = elsewhere ? elsewhere(section, key) : "";
    if (part.empty()) return "";
    return " (read by the " + part + " part, which this machine does not boot)";
  };
  for (const auto& section : ini_.sections()) {
    // base serves both to match numbered sections and as the hint's section, so for [Card3] the
    // hint asks about Card.
    const auto [base, number] = SplitNumberedName(section.name);
    if (EqualNoCase(section.name, "Machine")) continue;
    const ProfileSection* owned = nullptr;
    // A section matches on its exact name or, when the owner is numbered, on its base; when
    // several match, the last one in `sections` wins.
    for (const ProfileSection& s : sections)
      if (EqualNoCase(s.name, section.name) || (s.numbered && EqualNoCase(s.name, base)))
        owned = &s;
    // Fail throws, so owned is non-null from here on.
    if (!owned) Fail(section.line, "unknown section [" + section.name + "]" + hint(base, ""));
    if (owned->anyKey) continue;
    for (const auto& entry : section.entries) {
      const ProfileKey* known = nullptr;
      for (const ProfileKey& key : keys)
        if (EqualNoCase(key.section, owned->name) && EqualNoCase(key.key, entry.key)) known = &key;
      if (!known)
        Fail(entry.line, "unknown key " + entry.key + " in [" + section.name + "]" +
                             hint(owned->name, entry.key));
      CheckValue(entry, known->kind);
    }
  }
}

// Every value must parse as its kind says.
void Profile::CheckValue(const IniEntry& entry, ValueKind kind) const {
  const std::string& v = entry.value;
  const std::string what = "the value of " + entry.key + " (" + Quoted(v) + ")";
  const bool path = kind == ValueKind::ExistingFile || kind == ValueKind::ExistingDir ||
                    kind == ValueKind::OutputFile;
  // Every path kind first asks whether the host can look the name up at all, so a name that is too
  // long or a loop of links reports the host's reason, not "does not exist".
  if (path && !v.empty())
    if (const std::string problem = Unusable(Resolve(v)); !problem.empty())
      Fail(entry.line, Resolve(v) + " named by " + entry.key + ": " + problem);
  switch (kind) {
    case ValueKind::Text:
      break;
    case ValueKind::Integer:
      // An empty Integer or Number fails, unlike Text and the path kinds, where empty means not
      // set.
      if (!ParseInteger(v)) Fail(entry.line, what + " is not an integer");
      break;
    case ValueKind::Number:
      if (!ParseNumber(v)) Fail(entry.line, what + " is not a number");
      break;
    case ValueKind::ExistingFile:
      if (v.empty()) break;
      // NotAFile is given kTextFileLimit; any problem it reports fails the value before the
      // existence test.
      if (const std::string problem = NotAFile(Resolve(v), kTextFileLimit); !problem.empty())
        Fail(entry.line, "file " + Resolve(v) + " named by " + entry.key + ": " + problem);
      if (!IsFile(Resolve(v)))
        Fail(entry.line, "file " + Resolve(v) + " named by " + entry.key + " does not exist");
      break;
    case ValueKind::ExistingDir:
      if (!v.empty() && !IsFolder(Resolve(v)))
        Fail(entry.line, "folder " + Resolve(v) + " named by " + entry.key + " does not exist");
      break;
    case ValueKind::OutputFile:
      // An output file need not exist yet: only its folder must, and the name itself must not be a
      // folder.
      if (!v.empty() && !IsFolder(std::filesystem::path(Resolve(v)).parent_path()))
        Fail(entry.line,
             "the folder of " + Resolve(v) + " named by " + entry.key + " does not exist");
      if (!v.empty() && IsFolder(Resolve(v)))
        Fail(entry.line, Resolve(v) + " named by " + entry.key + " is a folder, not a file");
      break;
  }
}

void Profile::ReadMachine() {
  // The fallback applies only when the key is absent; a Windows= written empty fails at its line.
  std::string windows = Get("Machine", "Windows", "NT");
  // NT matches in any case, while 95 must match exactly. LineOf gives 0 only for an absent key,
  // and an absent key never reaches Fail because the defaults are valid.
  if (EqualNoCase(windows, "NT"))
    windows_ = WindowsFamily::NT;
  else if (windows == "95")
    windows_ = WindowsFamily::Win95;
  else
    Fail(LineOf("Machine", "Windows"), "Windows must be NT or 95, not " + Quoted(windows));

  std::string clock = Get("Machine", "Clock", "real");
  if (EqualNoCase(clock, "real"))
    clock_ = ClockMode::Real;
  else if (EqualNoCase(clock, "virtual"))
    clock_ = ClockMode::Virtual;
  else
    Fail(LineOf("Machine", "Clock"), "Clock must be real or virtual, not " + Quoted(clock));

  // Start is optional: empty or absent leaves start_ unset.
  if (std::string start = Get("Machine", "Start"); !start.empty()) {
    start_ = ParseLocalDateTime(start);
    if (!start_)
      Fail(LineOf("Machine", "Start"),
           "Start must be a date and time as 2026-12-16 08:00:00, not " + Quoted(start));
  }

  // When the key is absent, the default system32 is resolved against the profile's folder; a key
  // written empty fails instead.
  const std::string system_dir = Get("Machine", "SystemDir", "system32");
  if (system_dir.empty())
    Fail(LineOf("Machine", "SystemDir"),
         "SystemDir is empty: name the system folder, or leave the key out for system32");
  system_dir_ = Resolve(system_dir);
  // Registry and DebugLog stay empty when unset; CheckValue has already tested their paths.
  if (std::string reg = Get("Machine", "Registry"); !reg.empty()) registry_ = Resolve(reg);
  if (std::string log = Get("Machine", "DebugLog"); !log.empty()) debug_log_ = Resolve(log);

  locale_ = Get("Machine", "Locale");
  if (!locale_.empty()) {
    // language_TERRITORY, optionally followed by .charset or @variant.
    const std::string& l = locale_;
    // Examples: en_US and cs_CZ.UTF-8 pass; en_us, EN_US and en-US fail, and so does en_USA, since
    // a sixth character must be '.' or '@'.
    bool ok = l.size() >= 5 && std::islower(static_cast<unsigned char>(l[0])) &&
              std::islower(static_cast<unsigned char>(l[1])) && l[2] == '_' &&
              std::isupper(static_cast<unsigned char>(l[3])) &&
              std::isupper(static_cast<unsigned char>(l[4])) &&
              (l.size() == 5 || l[5] == '.' || l[5] == '@');
    if (!ok)
      Fail(LineOf("Machine", "Locale"),
           "Locale must look like cs_CZ or en_US.UTF-8, not " + Quoted(locale_));
  }
}

std::vector<const IniSection*> Profile::SectionsNamed(const std::string& base) const {
  std::vector<const IniSection*> found;
  // The name is compared with its trailing number removed, so both [Card] and [Card2] match
  // "Card".
  for (const auto& section : ini_.sections())
    if (EqualNoCase(SplitNumberedName(section.name).first, base)) found.push_back(&section);
  return found;
}

std::string Profile::Get(const std::string& section, const std::string& key,
                         const std::string& fallback) const {
  const IniSection* s = ini_.Find(section);
  // A key present with an empty value returns "", not the fallback.
  const IniEntry* e = s ? s->Find(key) : nullptr;
  return e ? e->value : fallback;
}

int Profile::LineOf(const std::string& section, const std::string& key) const {
  const IniSection* s = ini_.Find(section);
  const IniEntry* e = s ? s->Find(key) : nullptr;
  return e ? e->line : 0;
}

}  // namespace pc
