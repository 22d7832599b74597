#include "x_close_box.h"

#include <X11/Xlib.h>

// What a window manager sends when the user clicks a window's close box, sent to the
// top-level window with the given title; false when there is none.
bool CloseBox(const std::string& display, const std::string& title) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  bool sent = false;
  if (XQueryTree(d, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !sent; ++i) {
      char* name = nullptr;
      if (!XFetchName(d, children[i], &name) || !name) continue;
      if (title == name) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = children[i];
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(d, children[i], False, NoEventMask, &e) != 0;
      }
      XFree(name);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(d);
  return sent;
}
