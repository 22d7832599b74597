// A user's emulated PC in a folder of its own: the default machine (Windows NT, the tele
// service, one card, the built-in service, virtual clock) as files that a case changes
// before a program of the suite runs on it as a child process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "card/firmware_image.h"
#include "child_process.h"
#include "pc/testing/virtual_machine.h"

namespace mistakes {

inline std::string Contents(const std::string& path) {
  return capturetest::FileContents(path);
}

// The tele service's registry; `service` and `parameters` are its values, one a line.
inline std::string TeleRegistry(const std::string& service =
                                    "\"Start\"=dword:00000002\n"
                                    "\"ImagePath\"=\"System32\\\\drivers\\\\tele.sys\"\n",
                                const std::string& parameters =
                                    "\"Base\"=dword:000d0000\n"
                                    "\"IRQ\"=dword:0000000a\n") {
  return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele]\n"
         "\"Type\"=dword:00000001\n" +
         service +
         "\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele\\Parameters]\n" +
         parameters;
}

inline std::string MachineSection(const std::string& more = "") {
  return std::string("[Machine]\nClock=virtual\nStart=") + pc::testing::kTestStart +
         "\nLocale=en_US\nRegistry=system.reg\nDebugLog=debug.log\n" + more;
}

inline std::string Firmware() {
  const auto image = card::MakeFirmwareImage();
  return std::string(image.begin(), image.end());
}

// Waits for the child to end, without sleeping: its process descriptor turns readable when
// it does. False (the child left running) when it has not ended within `limit`, a limit
// only so that a fault cannot hang the run.
inline bool EndsWithin(pid_t pid, std::chrono::seconds limit, int& status) {
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process >= 0) {
    pollfd fd = {process, POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(limit).count()));
    close(process);
  }
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Waits for `path` to appear, following its folder's changes: false when it has not within
// `limit` (only so that a fault cannot hang the run).
inline bool AppearsWithin(const std::string& path, std::chrono::seconds limit) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  inotify_add_watch(watch, std::filesystem::path(path).parent_path().c_str(),
                    IN_CREATE | IN_MOVED_TO);
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd fd = {watch, POLLIN, 0};
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    char events[4096];
    while (read(watch, events, sizeof events) > 0) {
    }
  }
  close(watch);
  return std::filesystem::exists(path);
}

struct Ended {
  std::string out;  // standard output and error
  int status = -1;  // exit status; -1: ended by a signal
  int signal = 0;   // the signal that ended it
};

class UserMachine {
 public:
  UserMachine() : dir_(pc::testing::MakeTempDir() + "/") {
    files["machine.ini"] = MachineSection() +
                           "[Card]\nBase=0xD0000\nIRQ=10\n"
                           "[Air]\n49.75=builtin\n";
    files["system.reg"] = TeleRegistry();
    files["system32/KELDRIN.BIN"] = Firmware();
    files["system32/drivers/tele.sys"] = Contents(TELE_DRIVER_FILE);
  }
  ~UserMachine() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  UserMachine(const UserMachine&) = delete;
  UserMachine& operator=(const UserMachine&) = delete;

  std::string Path(const std::string& name) const { return dir_ + name; }

  // Writes the files and starts `program` with `args` (%DIR% stands for the machine's
  // folder); its output goes to out.txt, or to `output` when given.
  pid_t Start(const std::string& program, std::vector<std::string> args, int output = -1) {
    std::filesystem::create_directories(dir_ + "system32");
    for (const auto& [name, contents] : files) pc::testing::WriteFile(dir_ + name, contents);
    // A copy of the program file in the machine's folder, so that its configuration lies
    // there and the program's folder holds no virtual device of the build.
    const std::string copy = dir_ + std::filesystem::path(program).filename().string();
    std::error_code ignored;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::skip_existing,
                               ignored);
    for (std::string& arg : args)
      for (size_t at; (at = arg.find("%DIR%")) != std::string::npos;) arg.replace(at, 5, dir_);
    args.insert(args.begin(), copy);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0)
      posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "out.txt").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  Ended Wait(pid_t pid) const {
    Ended run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
      if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    run.out = Contents(dir_ + "out.txt");
    return run;
  }

  Ended RunProgram(const std::string& program, const std::vector<std::string>& args) {
    return Wait(Start(program, args));
  }

  // Files by name relative to the folder; written when a program starts.
  std::map<std::string, std::string> files;

 private:
  std::string dir_;
};

// The capture program headless on the machine, its output on a pipe that the test follows.
class CaptureRun {
 public:
  explicit CaptureRun(UserMachine& machine) {
    std::filesystem::create_directories(machine.Path("pages"));
    machine.files["ttxskimlo.ini"] =
        "[GENERAL]\nOUTPUTDIR=" + machine.Path("pages/") + "\n[VARS]\nFREQUENCE=49.75\n";
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    output_ = out[0];
    pid_ =
        machine.Start(TTXSKIMLO_PROGRAM, {"--headless", "--machine", "%DIR%machine.ini"}, out[1]);
    close(out[1]);
  }
  ~CaptureRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
  }

  // Follows the output until it holds `text`; false when the program ended first. A limit
  // only so that a fault cannot hang the run.
  bool WaitFor(const std::string& text) {
    while (out.find(text) == std::string::npos) {
      pollfd fd = {output_, POLLIN, 0};
      if (poll(&fd, 1, 120'000) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;
      out.append(buffer, size_t(n));
    }
    return true;
  }

  // Reads the rest of the output and waits for the end: the wait status.
  int End() {
    while (WaitFor("\x01")) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  // Closes the reading end of the output, as `| head` does once it has its lines, and waits
  // for the end: the wait status.
  int CloseOutput() {
    close(output_);
    output_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  pid_t pid() const { return pid_; }
  std::string out;

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

}  // namespace mistakes
