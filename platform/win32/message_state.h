// The message queues and windows of one process (inside kernel32).
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "pc/thread.h"
#include "pc/wait.h"
#include "win32/window.h"

namespace win32::detail {

struct MessageQueue {
  explicit MessageQueue(DWORD thread)
      : arrived("the message queue of thread " + std::to_string(thread)) {}
  std::deque<MSG> messages;
  pc::WaitQueue arrived;
};

struct Window {
  DWORD thread = 0;
  WindowHandler handler;
};

// The queues and windows of one machine.
struct MessageState {
  std::map<DWORD, std::unique_ptr<MessageQueue>> queues;
  std::map<uintptr_t, Window> windows;
  uintptr_t next_window = 0x10010;
  // Posts still to be lost, by message: a count, or -1 for every one.
  std::map<UINT, int> losses;
  int lost = 0;  // posts lost so far
  int beeps = 0;
  UINT last_beep = 0;

  MessageQueue& QueueOf(DWORD thread) {
    std::unique_ptr<MessageQueue>& queue = queues[thread];
    if (!queue) queue = std::make_unique<MessageQueue>(thread);
    return *queue;
  }

  // The window, if it exists and its thread still runs.
  const Window* Find(HWND hwnd) {
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == windows.end() || !pc::ThreadAliveLocked(it->second.thread)) return nullptr;
    return &it->second;
  }
};

}  // namespace win32::detail
