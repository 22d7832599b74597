// The calling thread's last error, shared by the calls of this library.
#pragma once

#include <windows.h>

namespace win32::detail {

// Sets the last error and returns FALSE, for the usual "fail with code" exit.
BOOL Fail(DWORD error);

}  // namespace win32::detail
