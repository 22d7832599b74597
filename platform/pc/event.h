// An event as operating systems know it, built on WaitQueue: manual reset (stays set and
// releases every waiter) or auto reset (each set releases one waiter and clears). Pulse
// releases the threads that wait at that moment and leaves the event clear.
#pragma once

#include <cstdint>
#include <string>

#include "pc/clock.h"
#include "pc/wait.h"

namespace pc {

class Event {
 public:
  enum class Reset { Manual, Auto };

  explicit Event(Reset reset, bool initially_set = false, std::string what = "an event");

  // Each takes the machine lock.
  void Set();
  void Clear();
  void Pulse();
  bool IsSet();
  // True when the event released the caller, false when the deadline passed first.
  bool Wait(int64_t deadline = kForever);

  // The same for a caller that holds the machine lock.
  void SetLocked();
  void PulseLocked();
  bool WaitLocked(MachineLock& lock, int64_t deadline = kForever);

 private:
  const Reset reset_;
  bool set_;
  int waiting_ = 0;
  uint64_t pulses_ = 0;   // a waiter that sees this change was released by a pulse
  uint64_t grants_ = 0;   // auto reset: releases handed out by pulses, not yet taken
  WaitQueue queue_;
};

}  // namespace pc
