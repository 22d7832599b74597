// The simulated user.
#include "vcl/forms/user.h"

#include <cctype>

#include <ComCtrls.hpp>

#include "vcl/forms/frontend.h"

namespace vcl::user {

// Refused when there is no application, and when the control sits on any form other than the
// active one, so a modal form blocks the controls of every other form.
bool Reachable(const TControl* control) {
  if (!control || !Application || !control->Showing() || !control->EnabledChain()) return false;
  return control->ParentForm() == Application->ActiveForm();
}

namespace {

// Runs one action as input: with the keys held, errors shown as the loop shows them, and
// the front-end told afterwards.
template <class F>
bool AsInput(TShiftState shift, F action) {
  // The held keys are set only for the action and reset to none afterwards, so GetKeyState-style
  // queries inside handlers see the same keys as the Shift argument.
  SetShiftState(shift);
  try {
    action();
  } catch (const Exception& e) {
    // An Exception from a handler is shown as the message loop would show it instead of
    // propagating, and the reset and refresh below still run.
    Application->ShowException(e);
  }
  SetShiftState(TShiftState());
  CurrentFrontend().Refresh();
  return true;
}

WORD KeyOfChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Letters and digits map to the key of the same uppercase character, e.g. 'a' and 'A' both give
  // 'A'; anything else but space gives 0.
  if (std::isalnum(u)) return static_cast<WORD>(std::toupper(u));
  if (c == ' ') return VK_SPACE;
  return 0;
}

}  // namespace

bool Click(TControl* control, TShiftState shift) {
  if (!Reachable(control)) return false;
  return AsInput(shift, [&] {
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win && win->ClickFocuses()) win->SetFocus();
    // The focus events may have hidden or disabled it.
    if (Reachable(control)) control->UserClick();
  });
}

bool MouseDown(TControl* control, int x, int y, TMouseButton button, TShiftState shift) {
  if (!Reachable(control)) return false;
  TShiftState held = shift;
  // `held` adds the pressed button to the handler's shift, e.g. mbRight with ssShift gives bits
  // 1|16 = 17.
  held << (button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle);
  return AsInput(shift, [&] {
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win && win->ClickFocuses()) win->SetFocus();
    control->MouseDown(button, held, x, y);
  });
}

bool PressKey(WORD key, TShiftState shift) {
  TForm* form = Application ? Application->ActiveForm() : nullptr;
  if (!form || !form->Visible) return false;
  return AsInput(shift, [&] {
    form->KeyDownFromUser(key, shift);
    // Backspace also arrives as the '\b' character, as a real keyboard delivers it.
    if (key == VK_BACK) form->KeyPressFromUser('\b');
  });
}

bool Type(const AnsiString& text) {
  TForm* form = Application ? Application->ActiveForm() : nullptr;
  if (!form || !form->Visible) return false;
  // The form is looked up once, and every character goes to it; a character without a key code,
  // such as ',', gets only KeyPress.
  for (char c : text) {
    TShiftState shift;
    if (std::isupper(static_cast<unsigned char>(c))) shift << ssShift;
    AsInput(shift, [&] {
      if (WORD key = KeyOfChar(c)) form->KeyDownFromUser(key, shift);
      form->KeyPressFromUser(c);
    });
  }
  return true;
}

bool Tab(bool backwards) {
  TShiftState shift;
  if (backwards) shift << ssShift;
  return PressKey(VK_TAB, shift);
}

bool Focus(TWinControl* control) {
  if (!Reachable(control) || !control->CanFocus()) return false;
  return AsInput(TShiftState(), [&] { control->SetFocus(); });
}

bool Pick(TComboBox* combo, int index) {
  // An out-of-range index is refused before anything runs.
  if (!Reachable(combo) || index < 0 || index >= combo->Items->Count) return false;
  return AsInput(TShiftState(), [&] {
    combo->SetFocus();
    combo->UserPick(index);
  });
}

bool Step(TUpDown* updown, bool up) {
  if (!Reachable(updown)) return false;
  return AsInput(TShiftState(), [&] { updown->UserStep(up); });
}

bool Close(TForm* form) {
  if (!form || !form->Visible || form != Application->ActiveForm()) return false;
  return AsInput(TShiftState(), [&] { form->Close(); });
}

void Later(std::function<void()> action, int64_t at) {
  Application->PostInput(std::move(action), at);
}

}  // namespace vcl::user
