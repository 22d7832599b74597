// Input a window manager gives a window, sent to a form's window on an X server. Kept
// apart: the X headers define names that clash with the test framework's.
#pragma once

#include <string>

// The close box of the top-level window with the given title; false when there is none.
bool CloseBox(const std::string& display, const std::string& title);
