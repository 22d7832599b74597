// The machine profile: an INI file that describes the PC a program runs on. [Machine] is
// the PC's own; every other section belongs to a part of the machine (see pc/part.h),
// which says what it reads. Every section and key is checked against what the PC and its
// parts read; paths are relative to the profile's folder. A fault throws ConfigError
// "FILE:LINE: problem".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/clock.h"
#include "pc/ini_file.h"

namespace pc {

enum class WindowsFamily { NT, Win95 };

enum class ValueKind {
  Text,          // anything, empty included
  Integer,       // decimal or 0x hexadecimal
  Number,        // decimal number, fractions allowed
  ExistingFile,  // path of a file that must exist (empty: not set)
  ExistingDir,   // path of a folder that must exist (empty: not set)
  OutputFile,    // path of a file to write, whose folder must exist (empty: not set)
};

// A section a part owns.
struct ProfileSection {
  std::string name;       // "Card"
  bool numbered = false;  // [Card2], [Card3], ... too
  bool anyKey = false;    // its keys are the owner's to check ([Air]: frequencies)
};

// A key a part reads, in a section of its own or of another part.
struct ProfileKey {
  std::string section;
  std::string key;
  ValueKind kind = ValueKind::Text;
};

// "Card12" -> ("Card", 12); "Machine" -> ("Machine", 0).
std::pair<std::string, int> SplitNumberedName(const std::string& name);

class Profile {
 public:
  // Reads the file and its [Machine] section; the other sections are checked by Check.
  static Profile Load(const std::string& path);
  static Profile Parse(const std::string& path, const std::string& text);

  // Checks every section but [Machine] against the sections and keys of the machine's
  // parts: a section nobody owns, a key nobody reads, a value that is not of its kind.
  // `elsewhere`, when given, names a part this machine does not boot that would read a
  // section or key (key empty for a section), for the message about it.
  using PartFinder = std::function<std::string(const std::string& section, const std::string& key)>;
  void Check(const std::vector<ProfileSection>& sections, const std::vector<ProfileKey>& keys,
             const PartFinder& elsewhere = {}) const;

  const std::string& path() const { return ini_.path(); }
  const std::string& dir() const { return dir_; }
  const IniFile& ini() const { return ini_; }

  WindowsFamily windows() const { return windows_; }
  ClockMode clock() const { return clock_; }
  // Start= as local microseconds since 1970, when set.
  std::optional<int64_t> start() const { return start_; }
  const std::string& system_dir() const { return system_dir_; }  // absolute
  const std::string& registry() const { return registry_; }      // absolute, empty: none
  const std::string& debug_log() const { return debug_log_; }    // absolute, empty: none
  const std::string& locale() const { return locale_; }

  // The sections named `base` or `base` and a number, in the order of the file.
  std::vector<const IniSection*> SectionsNamed(const std::string& base) const;

  // A key's value, or `fallback` when the section or key is absent.
  std::string Get(const std::string& section, const std::string& key,
                  const std::string& fallback = "") const;
  // The line of a key (0 when absent), for complaints about values checked later.
  int LineOf(const std::string& section, const std::string& key) const;
  // Turns a path of the profile into an absolute host path (Windows backslashes allowed).
  std::string Resolve(const std::string& value) const;
  [[noreturn]] void Fail(int line, const std::string& problem) const;

 private:
  void CheckValue(const IniEntry& entry, ValueKind kind) const;
  void ReadMachine();

  IniFile ini_;
  std::string dir_;
  WindowsFamily windows_ = WindowsFamily::NT;
  ClockMode clock_ = ClockMode::Real;
  std::optional<int64_t> start_;
  std::string system_dir_;
  std::string registry_;
  std::string debug_log_;
  std::string locale_;
};

// Parses "2026-12-16 08:00:00" into local microseconds since 1970; nullopt when malformed.
std::optional<int64_t> ParseLocalDateTime(const std::string& text);
// Parses a decimal or 0x-hexadecimal integer; nullopt when malformed.
std::optional<int64_t> ParseInteger(const std::string& text);
std::optional<double> ParseNumber(const std::string& text);

}  // namespace pc
