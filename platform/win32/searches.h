// The folder searches of one process (inside kernel32).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace win32::detail {

struct Found {
  std::string name;
  bool folder = false;
  uintmax_t size = 0;
};

// The searches under way on one machine, by handle.
struct Searches {
  std::mutex mu;
  uintptr_t next = 0xF1000;
  std::map<uintptr_t, std::vector<Found>> open;  // what is still to be returned, last first
};

}  // namespace win32::detail
