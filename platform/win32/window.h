// Window handles: the forms layer creates one per window, bound to the creating thread.
// Messages posted to it go to that thread's queue with the handle set; DispatchMessageA
// hands them to the window's handler.
#pragma once

#include <windows.h>

#include <functional>

namespace win32 {

using WindowHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A new window handle owned by the calling thread.
HWND CreateWindowHandle(WindowHandler handler = {});
// Forgets the handle; posting to it fails from now on. Messages already queued stay.
void DestroyWindowHandle(HWND hwnd);

// How many times MessageBeep sounded on the running machine, and the type of the last one.
int BeepCount();
UINT LastBeepType();

}  // namespace win32
