// The capture program as a user starts it: a machine of its own in a temporary folder
// (the demo viewer's test machines), the program file linked into a folder beside it
// with the configuration file the test gives, run to its end with its output and its
// use of the processor and memory taken.
#ifndef CAPTURE_TESTS_PROGRAM_RUN_H
#define CAPTURE_TESTS_PROGRAM_RUN_H

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "machines.h"

namespace capturetest {

struct ProgramResult {
  std::string out;  // standard output and error
  int exitCode = -1;
  rusage usage{};
  double wallSeconds = 0;
};

class ProgramSetup {
 public:
  // `clock` is "virtual" or "real"; in `ini`, %PAGES% stands for the pages/ folder beside
  // the program, which exists. `start` is the machine's date and time at boot.
  ProgramSetup(const ostreltest::MachineSetup& machine, const std::string& clock, std::string ini,
               const std::string& start = pc::testing::kTestStart)
      : dir_(pc::testing::MakeTempDir() + "/") {
    pc::testing::TestMachine::Files files;
    const std::string tail = ostreltest::ProfileTail(machine, files);
    std::filesystem::create_directories(dir_ + "machine/system32");
    for (const auto& [name, contents] : files)
      pc::testing::WriteFile(dir_ + "machine/" + name, contents);
    pc::testing::WriteFile(dir_ + "machine/machine.ini",
                           "[Machine]\nClock=" + clock + "\nStart=" + start + "\n" + tail);
    std::filesystem::create_directories(pages());
    std::filesystem::create_symlink(TTXSKIMLO_PROGRAM, dir_ + "ttxskimlo");
    std::filesystem::create_symlink(SHIPPED_CHANNEL_TABLE, dir_ + "channels.dta");
    for (size_t at; (at = ini.find("%PAGES%")) != std::string::npos;) ini.replace(at, 7, pages());
    pc::testing::WriteFile(dir_ + "ttxskimlo.ini", ini);
  }
  ~ProgramSetup() {
    std::error_code ignored;
    std::filesystem::permissions(pages(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  ProgramSetup(const ProgramSetup&) = delete;
  ProgramSetup& operator=(const ProgramSetup&) = delete;

  std::string dir() const { return dir_; }
  std::string pages() const { return dir_ + "pages/"; }
  std::string machine() const { return dir_ + "machine/machine.ini"; }
  std::string program() const { return dir_ + "ttxskimlo"; }

  // Whether the program prints its detailed headless lines (twice a second) rather than
  // its default ones (what changed, at most every five seconds).
  bool detailed = true;

  // Runs the program headless on the machine with `args` after --headless [--detailed]
  // --machine, to its end.
  ProgramResult Run(const std::vector<std::string>& args) { return Wait(Start(args)); }

  // Starts it; its output goes to out.txt in the setup's folder (OutputSoFar).
  pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {dir_ + "ttxskimlo", "--headless"};
    if (detailed) all.push_back("--detailed");
    all.insert(all.end(), {"--machine", machine()});
    all.insert(all.end(), args.begin(), args.end());
    started_ = std::chrono::steady_clock::now();
    return StartChild(all, dir_ + "out.txt");
  }

  // Waits for the program started last to end.
  ProgramResult Wait(pid_t pid) const {
    ProgramResult result;
    result.exitCode = WaitForChild(pid, result.usage);
    result.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    result.out = OutputSoFar();
    return result;
  }

  std::string OutputSoFar() const { return FileContents(dir_ + "out.txt"); }

  // The page files in pages/, by name: the lock file of a running program is none.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(pages()))
      if (entry.path().extension() != ".lock")
        files[entry.path().filename().string()] = FileContents(entry.path());
    return files;
  }

 private:
  std::string dir_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace capturetest

#endif
