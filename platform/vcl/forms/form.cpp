// Forms: their window handle and message map, showing and closing, modal showing, the
// keyboard focus and the keys a form handles before and after its controls.
#include <algorithm>

#include <Forms.hpp>
#include <StdCtrls.hpp>

#include "vcl/forms/frontend.h"
#include "win32/window.h"

namespace {
// The frame of a window with a caption bar, as the original platform draws it.
constexpr int kFrame = 3;
constexpr int kCaption = 19;
}  // namespace

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner),
      ClientWidth(0, [this] { UpdateFrame(); }),
      ClientHeight(0, [this] { UpdateFrame(); }),
      BorderStyle(bsSizeable, [this] { UpdateFrame(); }),
      ActiveControl(nullptr, [this] { FocusChanged(nullptr); }) {
  Visible = false;
  // An exception from a message handler is shown, and the loop goes on.
  Handle = win32::CreateWindowHandle([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    try {
      return Perform(msg, w, l);
    } catch (const Exception& e) {
      Application->ShowException(e);
      return 0;
    }
  });
  if (Application) Application->AddForm(this);
}

TForm::~TForm() {
  if (Application) {
    Application->RemoveForm(this);
    if (Application->MainForm == this) Application->MainForm = nullptr;
  }
  win32::DestroyWindowHandle(Handle);
}

void TForm::UpdateFrame() {
  const int frame = BorderStyle == bsNone ? 0 : kFrame;
  const int caption = BorderStyle == bsNone ? 0 : kCaption;
  Width = ClientWidth + 2 * frame;
  Height = ClientHeight + 2 * frame + caption;
}

void TForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  // An exception from OnCreate is shown and the form lives on, as the original does.
  try {
    if (OnCreate) OnCreate(this);
  } catch (const Exception& e) {
    Application->ShowException(e);
  }
}

void TForm::BeforeDestruction() {
  if (destroying_) return;
  destroying_ = true;
  if (Visible) Hide();
  if (created_ && OnDestroy) {
    try {
      OnDestroy(this);
    } catch (const Exception& e) {
      Application->ShowException(e);
    }
  }
}

// ---- Showing and closing ----------------------------------------------------------------

void TForm::Show() {
  if (!Visible) {
    Visible = true;
    if (OnShow) OnShow(this);
  }
  // The form becomes active: its focused control (or the first tab stop) has the focus.
  if (Application->ActiveForm() == this) {
    TWinControl* target = ActiveControl.get();
    if (!target || !target->CanFocus()) {
      std::vector<TWinControl*> stops = TabStops();
      target = stops.empty() ? nullptr : stops.front();
    }
    ActiveControl.Store(target);
    FocusChanged(nullptr);
  }
  vcl::CurrentFrontend().Refresh();
}

void TForm::Hide() {
  if (!Visible) return;
  Visible = false;
  if (OnHide) OnHide(this);
  vcl::CurrentFrontend().Refresh();
}

bool TForm::CloseQuery() {
  bool can_close = true;
  if (OnCloseQuery) OnCloseQuery(this, can_close);
  return can_close;
}

void TForm::Close() {
  if (modal_) {
    ModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Application->MainForm == this) {
    Application->Terminate();
  } else if (action == caFree) {
    Hide();
    Application->PostInput([this] { Free(); });
  } else {
    Hide();
  }
}

int TForm::ShowModal() {
  if (Visible || !Enabled || modal_) throw Exception("Cannot make a visible window modal");
  modal_ = true;
  ModalResult = mrNone;
  Application->modal_stack_.push_back(this);
  Show();
  try {
    do {
      Application->HandleMessage();
      if (Application->Terminated) {
        ModalResult = mrCancel;
      } else if (ModalResult != mrNone && !CloseQuery()) {
        ModalResult = mrNone;
      }
    } while (ModalResult == mrNone);
  } catch (...) {
    Application->modal_stack_.pop_back();
    modal_ = false;
    Hide();
    throw;
  }
  Application->modal_stack_.pop_back();
  modal_ = false;
  Hide();
  // The form below gets the keyboard back without new focus events.
  return ModalResult;
}

// ---- Messages ---------------------------------------------------------------------------

LRESULT TForm::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage message{Msg, WParam, LParam, 0};
  Dispatch(&message);
  return message.Result;
}

void TForm::Dispatch(void* Message) {
  DefaultHandler(Message);
}

void TForm::DefaultHandler(void* Message) {
  auto* message = static_cast<TMessage*>(Message);
  if (message->Msg == WM_CLOSE) Close();
}

// ---- Focus ------------------------------------------------------------------------------

std::vector<TWinControl*> TForm::TabStops() const {
  std::vector<TWinControl*> out;
  std::function<void(const TWinControl*)> walk = [&](const TWinControl* parent) {
    for (TWinControl* c : parent->TabList()) {
      if (c->IsTabStop() && c->CanFocus()) out.push_back(c);
      walk(c);
    }
  };
  walk(this);
  return out;
}

void TForm::FocusChanged(TWinControl*) {
  TWinControl* target = ActiveControl.get();
  if (target == entered_) return;
  // Focus events only while the form takes input; a hidden form just remembers the control.
  if (!Visible || Application->ActiveForm() != this) return;
  TWinControl* old = entered_;
  entered_ = target;
  if (old) old->DoExit();
  if (target && ActiveControl.get() == target) target->DoEnter();
  vcl::CurrentFrontend().Refresh();
}

void TForm::ForgetControl(TWinControl* control) {
  if (entered_ == control) entered_ = nullptr;
  if (ActiveControl.get() == control) ActiveControl.Store(nullptr);
}

void TForm::SelectNext(TWinControl* current, bool forward) {
  std::vector<TWinControl*> stops = TabStops();
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), current);
  size_t index;
  if (it == stops.end()) {
    index = forward ? 0 : stops.size() - 1;
  } else {
    size_t at = static_cast<size_t>(it - stops.begin());
    index = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  }
  ActiveControl = stops[index];
}

TButton* TForm::FindButton(bool cancel) const {
  TButton* found = nullptr;
  std::function<void(const TWinControl*)> walk = [&](const TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount() && !found; ++i) {
      TControl* c = parent->Controls(i);
      if (auto* b = dynamic_cast<TButton*>(c); b && (cancel ? b->Cancel : b->Default)) found = b;
      if (auto* w = dynamic_cast<TWinControl*>(c)) walk(w);
    }
  };
  walk(this);
  return found;
}

// ---- Keys -------------------------------------------------------------------------------

void TForm::KeyDownFromUser(WORD Key, TShiftState Shift) {
  TWinControl* focused = ActiveControl.get();
  if (focused && !focused->CanFocus()) focused = nullptr;
  const bool arrow = Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN;
  const bool wants_arrows = dynamic_cast<TEdit*>(focused) != nullptr;

  // Dialog keys first: Tab, Enter, Escape, and the arrows for controls that do not use them.
  if (Key == VK_TAB) {
    SelectNext(focused, !Shift.Contains(ssShift));
    return;
  }
  if (arrow && !wants_arrows && focused) {
    // Arrows move among the controls of the focused control's group.
    TWinControl* group = focused->Parent.get();
    std::vector<TWinControl*> list;
    for (TWinControl* c : group->TabList())
      if (c->CanFocus()) list.push_back(c);
    auto it = std::find(list.begin(), list.end(), focused);
    if (it != list.end() && list.size() > 1) {
      size_t at = static_cast<size_t>(it - list.begin());
      bool forward = Key == VK_RIGHT || Key == VK_DOWN;
      TWinControl* next =
          list[forward ? (at + 1) % list.size() : (at + list.size() - 1) % list.size()];
      ActiveControl = next;
      if (auto* radio = dynamic_cast<TRadioButton*>(next)) radio->Checked = true;
    }
    return;
  }
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && !Shift.Contains(ssShift) &&
      !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    // Enter presses the focused push button, else the default button; Escape the cancel
    // button. A disabled button lets the key through.
    TButton* button = nullptr;
    if (Key == VK_RETURN) {
      button = dynamic_cast<TButton*>(focused);
      if (!button) button = FindButton(false);
    } else {
      button = FindButton(true);
    }
    if (button && button->CanFocus()) {
      button->Click();
      return;
    }
  }

  WORD key = Key;
  if (KeyPreview && OnKeyDown) {
    OnKeyDown(this, key, Shift);
    if (!key) return;
  }
  if (focused) focused->DoKeyDown(key, Shift);
}

void TForm::KeyPressFromUser(char Key) {
  if (KeyPreview && OnKeyPress) {
    OnKeyPress(this, Key);
    if (!Key) return;
  }
  TWinControl* focused = ActiveControl.get();
  if (focused && focused->CanFocus()) focused->DoKeyPress(Key);
}
