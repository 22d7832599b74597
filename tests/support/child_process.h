// A program of the suite run as a child process, as a user starts it: its standard output
// and errors go to a file, and its end gives the exit code and its use of the processor
// and memory.
#ifndef CAPTURE_TESTS_CHILD_PROCESS_H
#define CAPTURE_TESTS_CHILD_PROCESS_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace capturetest {

// Starts the program at args[0] with `args`; its output goes to `outFile`, its errors to
// `errFile` or, when that is empty, to `outFile` too. -1 when it cannot be started.
inline pid_t StartChild(std::vector<std::string> args, const std::string& outFile,
                        const std::string& errFile = "") {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (errFile.empty())
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for it to end: its exit code (-1 when a signal ended it or it never started).
inline int WaitForChild(pid_t pid, rusage& usage) {
  int status = 0;
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid)
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return -1;
}

inline std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace capturetest

#endif
