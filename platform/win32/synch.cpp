// Named events of the operating system, opened from user mode, and the waits on them.
#include <windows.h>

#include <vector>

#include "pc/clock.h"
#include "pc/devices.h"
#include "win32/handles.h"
#include "win32/last_error.h"

namespace {

using win32::detail::Fail;
using win32::detail::Handles;
using win32::detail::OpenHandle;

// Wait calls report failure as WAIT_FAILED rather than FALSE, after setting the last error.
DWORD FailWait(DWORD error) {
  Fail(error);
  return WAIT_FAILED;
}

}  // namespace

extern "C" {

// The access and inherit flags are ignored. The error starts as ERROR_FILE_NOT_FOUND, so that is
// the code reported if OpenNamedEvent fails without setting one. On success the last error is
// cleared before the event is added to the handle table.
HANDLE WINAPI OpenEventA(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, LPCSTR lpName) {
  if (!lpName || !*lpName) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uint32_t error = ERROR_FILE_NOT_FOUND;
  std::shared_ptr<pc::Waitable> event = pc::OpenNamedEvent(lpName, &error);
  if (!event) {
    Fail(error);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  OpenHandle handle;
  handle.waitable = std::move(event);
  return Handles().Add(std::move(handle));
}

// Every handle is checked before any waiting, so one closed or non-waitable handle fails the whole
// call. WaitForObjects gives the index of the object that was signaled, or a negative value on
// timeout. Index 2, for example, gives WAIT_OBJECT_0 + 2.
DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles)
    return FailWait(ERROR_INVALID_PARAMETER);
  std::vector<std::shared_ptr<pc::Waitable>> objects;
  for (DWORD i = 0; i < nCount; ++i) {
    OpenHandle handle;
    if (!Handles().Get(lpHandles[i], &handle) || !handle.waitable)
      return FailWait(ERROR_INVALID_HANDLE);
    objects.push_back(handle.waitable);
  }
  const int64_t deadline = dwMilliseconds == INFINITE
                               ? pc::kForever
                               : pc::TimeoutDeadline(int64_t{dwMilliseconds} * 1000);
  const int which = pc::WaitForObjects(objects, bWaitAll != FALSE, deadline);
  return which < 0 ? WAIT_TIMEOUT : WAIT_OBJECT_0 + DWORD(which);
}

// A wait on one handle, where the wait-all flag changes nothing.
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

}  // extern "C"
