// Window handles: the forms layer creates one per window, bound to the creating thread.
// Messages posted to it go to that thread's queue with the handle set; DispatchMessageA
// hands them to the window's handler.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

namespace win32 {

using WindowHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A new window handle owned by the calling thread.
HWND CreateWindowHandle(WindowHandler handler = {});
// Forgets the handle; posting to it fails from now on. Messages already queued stay.
void DestroyWindowHandle(HWND hwnd);

// Waits until the calling thread's queue holds a message or the deadline (pc::Now()
// microseconds) passes; true when a message is there. The forms layer's message loop waits
// here so that its timers keep their deadlines on the emulated clock.
bool WaitForMessage(int64_t deadline);

// Tests: the next `count` posts of `message` (-1: every one, 0: none from now on) are
// lost on the way, to whatever thread or window; the poster is told they went. How many
// posts were lost so far on the running machine.
void LosePostedMessages(UINT message, int count);
int LostMessageCount();

// Who hears the programs' OutputDebugStringA besides the machine's debugger (the headless
// front-end); an empty function: nobody.
using DebugStringListener = std::function<void(const char* text)>;
void ListenToDebugStrings(DebugStringListener listener);

// How many times MessageBeep sounded on the running machine, and the type of the last one.
int BeepCount();
UINT LastBeepType();

}  // namespace win32
