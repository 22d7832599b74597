// The system calls: last error, system and Windows folders, version, time and thread identity.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "pc/clock.h"
#include "pc/debug_output.h"
#include "pc/machine.h"
#include "pc/thread.h"
#include "pc/thread_local_value.h"
#include "pc/wait.h"
#include "win32/last_error.h"
#include "win32/window.h"

namespace {

// Per emulated thread: several of them may share one OS thread.
pc::ThreadLocal<DWORD> last_error;

std::mutex debug_listener_mu;
win32::DebugStringListener debug_listener;  // guarded by debug_listener_mu

}  // namespace

namespace win32 {

void ListenToDebugStrings(DebugStringListener listener) {
  std::lock_guard<std::mutex> lock(debug_listener_mu);
  debug_listener = std::move(listener);
}

}  // namespace win32

namespace win32::detail {

BOOL Fail(DWORD error) {
  last_error.Get() = error;
  return FALSE;
}

}  // namespace win32::detail

extern "C" {

DWORD WINAPI GetLastError(void) {
  return last_error.Get();
}

void WINAPI SetLastError(DWORD dwErrCode) {
  last_error.Get() = dwErrCode;
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  const std::string& dir = pc::Machine::Get().profile().system_dir();
  const UINT length = static_cast<UINT>(dir.size());
  if (!lpBuffer || uSize <= length) return length + 1;  // the size needed, NUL included
  std::memcpy(lpBuffer, dir.c_str(), length + 1);
  return length;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  // The system folder lies in the Windows folder.
  const std::string dir =
      std::filesystem::path(pc::Machine::Get().profile().system_dir()).parent_path().string();
  const UINT length = static_cast<UINT>(dir.size());
  if (!lpBuffer || uSize <= length) return length + 1;
  std::memcpy(lpBuffer, dir.c_str(), length + 1);
  return length;
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA))
    return win32::detail::Fail(ERROR_INSUFFICIENT_BUFFER);
  const bool nt = pc::Machine::Get().profile().windows() == pc::WindowsFamily::NT;
  info->dwMajorVersion = 4;
  info->dwMinorVersion = 0;
  // Windows 95 keeps its version in the high word of the build number.
  info->dwBuildNumber = nt ? 1381 : 0x040003B6;
  info->dwPlatformId = nt ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
  std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", nt ? "Service Pack 6" : "");
  return TRUE;
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (!lpOutputString) return;
  pc::DebugOutput(lpOutputString);
  std::lock_guard<std::mutex> lock(debug_listener_mu);
  if (debug_listener) debug_listener(lpOutputString);
}

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == INFINITE) {
    pc::WaitQueue never("Sleep(INFINITE)");
    pc::MachineLock lock = pc::LockMachine();
    for (;;) never.Wait(lock);
  }
  pc::Sleep(int64_t{dwMilliseconds} * 1000);
}

DWORD WINAPI GetTickCount(void) {
  // Programs spin on it: each call is a poll.
  pc::Poll();
  return static_cast<DWORD>(pc::Now() / 1000);
}

DWORD WINAPI GetCurrentThreadId(void) {
  return pc::CurrentThreadId();
}

}  // extern "C"
