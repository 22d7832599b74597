// The machine profile: an INI file that describes the PC a program runs on. Every section
// and key is checked against a table of known keys; paths are relative to the profile's
// folder. A fault throws ConfigError "FILE:LINE: problem".
//
// Stand-ins that need keys of their own add them with AddProfileKey before the machine
// boots (a static initializer of their library is a good place).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

// Sections whose name ends in a number (Card, Card2, ...) use the name without it.
void AddProfileKey(const std::string& section, const std::string& key, ValueKind kind);

struct CardProfile {
  std::string section;  // "Card", "Card2", ...
  int number = 1;       // 1 for [Card], 2 for [Card2], ...
  uint32_t base = 0xD0000;
  int irq = 10;
  int tuner = 1;
  int channel = 0;
  int line = 0;
};

struct AirEntry {
  double mhz = 0;
  std::string key;     // the frequency as written
  std::string source;  // what is received there; its meaning belongs to the air stand-in
  int line = 0;
};

class Profile {
 public:
  static Profile Load(const std::string& path);
  static Profile Parse(const std::string& path, const std::string& text);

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
  const std::vector<CardProfile>& cards() const { return cards_; }
  const std::vector<AirEntry>& air() const { return air_; }

  // A key's value, or `fallback` when the section or key is absent.
  std::string Get(const std::string& section, const std::string& key,
                  const std::string& fallback = "") const;
  // The line of a key (0 when absent), for complaints about values checked later.
  int LineOf(const std::string& section, const std::string& key) const;
  // Turns a path of the profile into an absolute host path (Windows backslashes allowed).
  std::string Resolve(const std::string& value) const;
  [[noreturn]] void Fail(int line, const std::string& problem) const;

 private:
  void Check();
  void ReadMachine();
  void ReadCards();
  void ReadAir();

  IniFile ini_;
  std::string dir_;
  WindowsFamily windows_ = WindowsFamily::NT;
  ClockMode clock_ = ClockMode::Real;
  std::optional<int64_t> start_;
  std::string system_dir_;
  std::string registry_;
  std::string debug_log_;
  std::string locale_;
  std::vector<CardProfile> cards_;
  std::vector<AirEntry> air_;
};

// Parses "2026-12-16 08:00:00" into local microseconds since 1970; nullopt when malformed.
std::optional<int64_t> ParseLocalDateTime(const std::string& text);
// Parses a decimal or 0x-hexadecimal integer; nullopt when malformed.
std::optional<int64_t> ParseInteger(const std::string& text);
std::optional<double> ParseNumber(const std::string& text);

}  // namespace pc
