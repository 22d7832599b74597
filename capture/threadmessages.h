// Messages between the capture thread and the windows. Requests go to the thread with
// PostThreadMessage, answers come back to the main window with PostMessage; every one is
// posted, never sent, so neither thread waits for the other.
#ifndef CAPTURE_THREADMESSAGES_H
#define CAPTURE_THREADMESSAGES_H

#include <windows.h>

enum : UINT {
  WM_HEADERREADY = WM_USER + 1,  // thread to window: a header text waits (TakeHeader)
  WM_GETIRQCOUNT = WM_USER + 2,  // window to thread
  WM_IRQCOUNT = WM_USER + 3,     // thread to window: lParam the interrupt count
  WM_GETQUALITY = WM_USER + 4,   // window to thread
  WM_QUALITY = WM_USER + 5,      // thread to window: wParam good, lParam bad packets
  WM_GETPAGE = WM_USER + 6,      // window to thread
  WM_PAGE = WM_USER + 7,         // thread to window: lParam the queue length; snapshot in Handover
  WM_PURGE = WM_USER + 8,        // window to thread: drop expired subpages
  WM_TUNE = WM_USER + 9,         // window or tuner dialog to thread: lParam the frequency in kHz
};

static_assert(WM_HEADERREADY == 0x401 && WM_TUNE == 0x409);

#endif
