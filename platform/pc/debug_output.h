// The debugger attached to the emulated PC: what the kernel prints arrives here, is kept
// in memory for the life of the machine and, when the profile names a DebugLog file, is
// written there as it happens.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace pc {

void DebugOutput(const std::string& text);
// Everything printed on the running machine so far.
std::string DebugOutputText();

namespace detail {

// What the machine keeps of its debug output.
struct DebugLog {
  std::mutex mu;
  std::string text;
  std::FILE* file = nullptr;
  bool opened = false;

  DebugLog() = default;
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;
  ~DebugLog() {
    if (file) std::fclose(file);
  }
};

}  // namespace detail

}  // namespace pc
