// The simulated user: what a person does with the forms, for tests and scripted runs.
// Every action goes to the form that takes input now (a modal form blocks the others)
// and is refused (false) when a person could not do it: hidden or disabled controls,
// controls of a blocked form.
//
// Actions run at once; Later() queues one for the message loop, so that a test can act
// inside a modal form or a nested loop:
//   vcl::user::Later([&] { vcl::user::Type("631,25"); vcl::user::PressKey(VK_RETURN); });
//   int result = dialog->ShowModal();
#pragma once

#include <cstdint>
#include <functional>

#include <Forms.hpp>
#include <StdCtrls.hpp>

class TUpDown;

namespace vcl::user {

// Whether a person could act on the control now: it shows, is enabled, and its form takes
// input.
bool Reachable(const TControl* control);
// A pointer click: the control takes the focus if it can, then is clicked.
bool Click(TControl* control, TShiftState shift = TShiftState());
// A mouse button pressed at (x, y) within the control.
bool MouseDown(TControl* control, int x, int y, TMouseButton button = mbLeft,
               TShiftState shift = TShiftState());
// A key pressed on the active form (key preview, the focused control, dialog keys).
bool PressKey(WORD key, TShiftState shift = TShiftState());
// Characters typed on the active form, one key at a time.
bool Type(const AnsiString& text);
// Tab (or Shift+Tab).
bool Tab(bool backwards = false);
// Moves the focus to the control, as a click on it would, without clicking it.
bool Focus(TWinControl* control);
// Picks entry `index` from a combo box's list.
bool Pick(TComboBox* combo, int index);
// Presses the up or down arrow of an up-down control.
bool Step(TUpDown* updown, bool up);
// The close box of a form's window.
bool Close(TForm* form);

// Runs `action` from the message loop once the machine's clock reaches `at` (at once
// when 0).
void Later(std::function<void()> action, int64_t at = 0);

}  // namespace vcl::user
