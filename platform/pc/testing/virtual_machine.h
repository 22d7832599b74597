// A fresh emulated PC for one test: a temporary folder with a generated machine.ini
// (virtual clock, fixed start date), booted on construction and shut down on destruction.
//
//   pc::testing::VirtualMachine vm;                       // the plain machine (NT)
//   pc::testing::VirtualMachine vm("Windows=95\n[Card]\nIRQ=5\n");  // more keys/sections
//   pc::testing::VirtualMachine vm(tail, {{"system32/KELDRIN.BIN", bytes}});  // plus files
//   pc::testing::BareMachine vm;                          // the PC without any part
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"

namespace pc::testing {

inline constexpr const char* kTestStart = "2026-12-16 08:00:00";

// A new empty folder under the system's temporary folder.
inline std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vornak-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

inline void WriteFile(const std::string& path, const std::string& contents) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// A machine booted from the whole profile text given.
class TestMachine {
 public:
  using Files = std::vector<std::pair<std::string, std::string>>;

  // `files` are written relative to the machine's folder before it boots.
  explicit TestMachine(const std::string& profile, const Files& files = {},
                       Machine::Parts parts = Machine::Parts::Named)
      : dir_(MakeTempDir()) {
    std::filesystem::create_directories(Path("system32"));
    for (const auto& [name, contents] : files) WriteFile(Path(name), contents);
    WriteFile(Path("machine.ini"), profile);
    Machine::Boot(Path("machine.ini"), parts);
  }

  ~TestMachine() {
    Machine::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  Machine& machine() const { return *Machine::Running(); }

 private:
  std::string dir_;
};

// The usual test machine: virtual clock starting at kTestStart.
class VirtualMachine : public TestMachine {
 public:
  // `profile_tail` follows "[Machine]\nClock=virtual\nStart=...\n", so it may add keys of
  // [Machine] first and then further sections.
  explicit VirtualMachine(const std::string& profile_tail = "", const Files& files = {},
                          Machine::Parts parts = Machine::Parts::Named)
      : TestMachine(
            std::string("[Machine]\nClock=virtual\nStart=") + kTestStart + "\n" + profile_tail,
            files, parts) {}
};

// The usual test machine without any of its parts: no operating system, card or air.
class BareMachine : public VirtualMachine {
 public:
  explicit BareMachine(const std::string& profile_tail = "", const Files& files = {})
      : VirtualMachine(profile_tail, files, Machine::Parts::None) {}
};

}  // namespace pc::testing
