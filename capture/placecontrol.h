// Building a form's controls in code, as the form designer would: a control of kind T
// owned by the form, named, put on its parent at its place.
#ifndef CAPTURE_PLACECONTROL_H
#define CAPTURE_PLACECONTROL_H

#include <Controls.hpp>

// Sizes of 0 leave the control's own (labels size themselves to their text).
template <class T>
T* Place(TComponent* owner, const char* name, TWinControl* parent, int left, int top, int width = 0,
         int height = 0) {
  T* control = new T(owner);
  control->Name = name;
  control->Parent = parent;
  control->Left = left;
  control->Top = top;
  if (width) control->Width = width;
  if (height) control->Height = height;
  return control;
}

#endif
