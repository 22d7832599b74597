// The names of one machine and the devices open on it (inside the PC; see pc/devices.h).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "pc/devices.h"
#include "pc/wait.h"

namespace pc::detail {

struct Namespace {
  std::mutex mu;  // guards the tables only: resolvers and devices run without it
  DeviceResolver devices;
  EventResolver events;
  std::vector<std::shared_ptr<Device>> open;
  WaitQueue signalled{"a named object"};
};

}  // namespace pc::detail
