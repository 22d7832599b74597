/*
 * Appends all debug text to the machine's in-memory log under its mutex and mirrors it, flushed
 * after each write, to the profile's DebugLog file.
 */
#include "pc/debug_output.h"

#include <cstdio>
#include <mutex>

#include "pc/fatal.h"
#include "pc/machine.h"

namespace pc {
void DebugOutput(const std::string& text) {
  Machine& machine = Machine::Get();
  detail::DebugLog& log = machine.debug_log();
  std::lock_guard<std::mutex> guard(log.mu);
  log.text += text;
  const std::string& path = machine.profile().debug_log();
  if (path.empty()) return;
  if (!log.opened) {
    // Set before fopen, so the open is tried only once.
    log.opened = true;
    log.file = std::fopen(path.c_str(), "w");
    if (!log.file) Stop(path + ": cannot write the debug log named by DebugLog");
  }
  std::fputs(text.c_str(), log.file);
  std::fflush(log.file);
}

std::string DebugOutputText() {
  detail::DebugLog& log = Machine::Get().debug_log();
  std::lock_guard<std::mutex> guard(log.mu);
  return log.text;
}

}  // namespace pc
