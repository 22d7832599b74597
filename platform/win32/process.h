// What kernel32 keeps for the program's process: its handles, its folder searches, its
// message queues and windows. The machine builds it at boot (pc/process.h).
#pragma once

#include "pc/process.h"
#include "win32/handles.h"
#include "win32/message_state.h"
#include "win32/searches.h"

namespace win32::detail {

struct Process : pc::LibraryData {
  MessageState messages;
  Searches searches;
  HandleTable handles;  // closed first: its files may be waited for
};

// The running machine's process.
Process& TheProcess();

}  // namespace win32::detail
