// Opening the X display for the window toolkit, which would end the program when the
// display cannot be opened: we try first. Kept apart because the X headers' macros clash
// with the class library's names.
#include <FL/Fl.H>
#include <FL/x.H>

namespace vcl {

bool OpenDisplay() {
  if (fl_display) return true;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // Our probe stays connected until the toolkit is: a server whose last client leaves
  // resets and refuses connections for a moment.
  fl_open_display();
  XCloseDisplay(display);
  return fl_display != nullptr;
}

// Waits until the server has carried out every request sent so far (the drawing).
void SyncDisplay() {
  if (fl_display) XSync(fl_display, False);
}

}  // namespace vcl
