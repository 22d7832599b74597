// A fresh emulated PC for one test: a temporary folder with a generated machine.ini
// (virtual clock, fixed start date), booted on construction and shut down on destruction.
//
//   pc::testing::VirtualMachine vm;                       // the plain machine (NT)
//   pc::testing::VirtualMachine vm("Windows=95\n[Card]\nIRQ=5\n");  // more keys/sections
//   pc::testing::VirtualMachine vm(tail, {{"system32/KELDRIN.BIN", bytes}});  // plus files
//   pc::testing::BareMachine vm;                          // the PC without any part
#pragma once

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"

namespace pc::testing {

inline constexpr const char* kTestStart = "2026-12-16 08:00:00";

namespace detail {

// The folders this process made, by the process that made each: a death test's child
// (a fork) removes its own only, never its parent's.
struct TempDirs {
  std::mutex mu;
  std::vector<std::pair<pid_t, std::string>> made;
};

inline TempDirs& MadeTempDirs() {
  static TempDirs* dirs = new TempDirs;  // still there when exit handlers run
  return *dirs;
}

inline void RemoveTempDirs() {
  TempDirs& dirs = MadeTempDirs();
  std::unique_lock<std::mutex> guard(dirs.mu, std::try_to_lock);
  if (!guard) return;  // an abort while a folder was being made
  for (const auto& [pid, dir] : dirs.made) {
    std::error_code ignored;
    if (pid == getpid()) std::filesystem::remove_all(dir, ignored);
  }
}

// A test that ends by abort (a death test's child, a fault) removes its folders too.
inline void RemoveTempDirsAndAbort(int signal_number) {
  RemoveTempDirs();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace detail

// A new empty folder under the system's temporary folder, removed when the process ends
// (by exit or abort) if its owner has not removed it before.
inline std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vornak-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  static const bool removed_at_end = [] {
    std::atexit(detail::RemoveTempDirs);
    std::signal(SIGABRT, detail::RemoveTempDirsAndAbort);
    return true;
  }();
  (void)removed_at_end;
  detail::TempDirs& dirs = detail::MadeTempDirs();
  std::lock_guard<std::mutex> guard(dirs.mu);
  dirs.made.emplace_back(getpid(), pattern);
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
