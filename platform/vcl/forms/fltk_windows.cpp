// Real windows through FLTK. The forms stay the one model: this front-end mirrors every
// form and control into an FLTK widget after each handled event, and turns what the person
// does in the windows into the simulated user's actions, queued for the message loop, so
// that events come in the same order as headless and as on the original platform.
// The class library's headers first: the toolkit's pull in X11 macros (KeyPress) that
// would clash with its names.
#include <Buttons.hpp>
#include <ComCtrls.hpp>
#include <ExtCtrls.hpp>
#include <StdCtrls.hpp>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>

#include "pc/clock.h"
#include "vcl/forms/display.h"
#include "vcl/forms/frontend.h"
#include "vcl/forms/user.h"

// For builds with the leak checker: the font library behind the toolkit keeps caches for
// the life of the process, which are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

namespace vcl {

bool OpenDisplay();
void SyncDisplay();

namespace {

Fl_Color ToFl(TColor color) {
  uint32_t rgb = ColorToRGB(color);
  return fl_rgb_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8),
                      static_cast<uchar>(rgb));
}

void ApplyFont(Fl_Widget* w, const TFont& font) {
  // A sans-serif face stands in for MS Sans Serif.
  w->labelfont(font.Style.Contains(fsBold) ? FL_HELVETICA_BOLD : FL_HELVETICA);
  w->labelsize(font.Pixels());
  w->labelcolor(ToFl(font.Color));
}

int KeyOf(int fl_key) {
  switch (fl_key) {
    case FL_Left:
      return VK_LEFT;
    case FL_Right:
      return VK_RIGHT;
    case FL_Up:
      return VK_UP;
    case FL_Down:
      return VK_DOWN;
    case FL_Tab:
      return VK_TAB;
    case FL_Enter:
    case FL_KP_Enter:
      return VK_RETURN;
    case FL_Escape:
      return VK_ESCAPE;
    case FL_BackSpace:
      return VK_BACK;
    case FL_Delete:
      return VK_DELETE;
    case FL_Home:
      return VK_HOME;
    case FL_End:
      return VK_END;
    default:
      return 0;
  }
}

TShiftState ShiftOfEvent() {
  TShiftState shift;
  if (Fl::event_state(FL_SHIFT)) shift << ssShift;
  if (Fl::event_state(FL_CTRL)) shift << ssCtrl;
  if (Fl::event_state(FL_ALT)) shift << ssAlt;
  return shift;
}

// The toolkit draws "@name" in a label, a tooltip, a menu item or a message as a symbol;
// text from outside (a header row, a file name) is shown as it stands, "@@" being a plain @.
std::string Literal(const std::string& text) {
  std::string shown;
  for (char ch : text) {
    if (ch == '@') shown += '@';
    shown += ch;
  }
  return shown;
}

// What a widget shows, to tell whether it must be updated.
template <class... T>
std::string Signature(const T&... parts) {
  std::ostringstream out;
  ((out << parts << '|'), ...);
  return out.str();
}

// A widget of the toolkit that leaves keys to its window (which passes them to the forms)
// and reports pointer presses on its control.
template <class W>
class Hooked : public W {
 public:
  Hooked(TControl* control, int x, int y, int w, int h) : W(x, y, w, h), control_(control) {}

  int handle(int event) override {
    if (event == FL_KEYBOARD || event == FL_SHORTCUT || event == FL_KEYUP) return 0;
    const int used = W::handle(event);
    // A press that a child widget took is the child's.
    if (event == FL_PUSH && (!used || Fl::pushed() == this)) {
      TControl* c = control_;
      int x = Fl::event_x() - this->x(), y = Fl::event_y() - this->y();
      TMouseButton b = Fl::event_button() == FL_RIGHT_MOUSE    ? mbRight
                       : Fl::event_button() == FL_MIDDLE_MOUSE ? mbMiddle
                                                               : mbLeft;
      TShiftState shift = ShiftOfEvent();
      Application->PostInput([c, x, y, b, shift] { user::MouseDown(c, x, y, b, shift); });
    }
    return used;
  }

 private:
  TControl* control_;
};

class Window : public Fl_Double_Window {
 public:
  Window(TForm* form, int w, int h) : Fl_Double_Window(w, h), form_(form) {
    callback(
        [](Fl_Widget*, void* f) {
          auto* form = static_cast<TForm*>(f);
          Application->PostInput([form] { user::Close(form); });
        },
        form);
  }

  int handle(int event) override {
    if (event == FL_KEYBOARD) {
      TShiftState shift = ShiftOfEvent();
      if (int key = KeyOf(Fl::event_key())) {
        Application->PostInput([key, shift] { user::PressKey(static_cast<WORD>(key), shift); });
        return 1;
      }
      std::string text = Fl::event_text();
      if (!text.empty() && static_cast<unsigned char>(text[0]) >= 32) {
        Application->PostInput([text] { user::Type(text); });
        return 1;
      }
      return 0;
    }
    if (event == FL_SHORTCUT) return 0;
    return Fl_Double_Window::handle(event);
  }

  TForm* form() const { return form_; }

 private:
  TForm* form_;
};

class Fltk : public Frontend {
 public:
  // Width of a combo box's arrow button.
  static constexpr int kComboArrow = 17;

  // Windows are brought up to date at most every 10 ms of wall time while the loop is
  // busy, and always before it waits.
  void Refresh() override {
    dirty_ = true;
    if (std::chrono::steady_clock::now() - last_sync_ > std::chrono::milliseconds(10)) SyncNow();
  }

  void SyncNow() {
    dirty_ = false;
    last_sync_ = std::chrono::steady_clock::now();
    if (!Application) return;
    for (TForm* form : Application->Forms()) Sync(form);
    Fl::flush();
  }

  void Poll() override {
    if (std::chrono::steady_clock::now() - last_check_ < std::chrono::milliseconds(5)) return;
    last_check_ = std::chrono::steady_clock::now();
    if (dirty_) SyncNow();
    Fl::check();
  }

  void Wait(int64_t deadline) override {
    SyncNow();
    // Posted messages arrive through the machine's queue, not the display: look again
    // at least every 10 ms.
    double seconds = 0.01;
    if (deadline != pc::kForever)
      seconds = std::min(seconds, std::max(0.0, (deadline - pc::Now()) / 1e6));
    Fl::wait(seconds);
  }

  int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) override {
    if (AnswerYesToAll()) return AutomaticAnswer(flags);
    SyncNow();
    std::vector<int> buttons = MessageBoxButtons(flags);
    std::string t = Literal(ToUtf8(text, DEFAULT_CHARSET));
    fl_message_title(ToUtf8(caption, DEFAULT_CHARSET).c_str());
    if (buttons.size() == 1) {
      fl_message("%s", t.c_str());
      return buttons[0];
    }
    // fl_choice lays its buttons out right to left.
    const char* names[3] = {nullptr, nullptr, nullptr};
    for (size_t i = 0; i < buttons.size() && i < 3; ++i) names[i] = AnswerName(buttons[i]);
    int picked = buttons.size() == 2 ? fl_choice("%s", names[1], names[0], nullptr, t.c_str())
                                     : fl_choice("%s", names[2], names[1], names[0], t.c_str());
    int index = buttons.size() == 2 ? 1 - picked : 2 - picked;
    return buttons[std::clamp(index, 0, static_cast<int>(buttons.size()) - 1)];
  }

  void Forget(TControl* control) override {
    auto it = widgets_.find(control);
    if (it == widgets_.end()) return;
    Fl_Widget* w = it->second;
    widgets_.erase(it);
    signatures_.erase(control);
    if (auto* win = dynamic_cast<Fl_Window*>(w)) win->hide();
    delete w;
  }

  Fl_Window* WindowOf(TForm* form) {
    auto it = widgets_.find(form);
    return it == widgets_.end() ? nullptr : dynamic_cast<Fl_Window*>(it->second);
  }

 private:
  void Sync(TForm* form) {
    Fl_Widget*& slot = widgets_[form];
    if (!slot) {
      auto* win = new Window(form, std::max(1, form->ClientWidth.get()),
                             std::max(1, form->ClientHeight.get()));
      win->end();
      slot = win;
    }
    auto* win = static_cast<Window*>(slot);
    std::string sig = Signature(ToUtf8(form->Caption, form->Font->Charset), form->Left, form->Top,
                                form->ClientWidth.get(), form->ClientHeight.get(), form->Color);
    if (signatures_[form] != sig) {
      signatures_[form] = sig;
      win->copy_label(ToUtf8(form->Caption, form->Font->Charset).c_str());
      win->resize(form->Left, form->Top, form->ClientWidth, form->ClientHeight);
      win->color(ToFl(form->Color));
      if (form->Position == poScreenCenter)
        win->position((Fl::w() - win->w()) / 2, (Fl::h() - win->h()) / 2);
      if (form->BorderStyle != bsSizeable) win->size_range(win->w(), win->h(), win->w(), win->h());
      win->redraw();
    }
    SyncChildren(form, win, 0, 0);
    if (form->Visible && !win->shown()) {
      if (form->Modal())
        win->set_modal();
      else
        win->clear_modal_states();
      win->show();
    } else if (!form->Visible && win->shown()) {
      win->hide();
    }
    if (form == Application->MainForm && win->shown()) {
      if (Application->IsMinimized() && win->visible()) win->iconize();
    }
    // The keyboard focus follows the forms' focused control.
    if (form->Visible && form == Application->ActiveForm()) {
      TWinControl* focus = form->ActiveControl.get();
      auto it = focus ? widgets_.find(focus) : widgets_.end();
      if (it != widgets_.end() && !it->second->contains(Fl::focus())) it->second->take_focus();
    }
  }

  void SyncChildren(TWinControl* parent, Fl_Group* group, int dx, int dy) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      Fl_Widget* w = SyncControl(c, group, dx + c->Left, dy + c->Top);
      if (auto* g = dynamic_cast<Fl_Group*>(w); g && dynamic_cast<TWinControl*>(c))
        SyncChildren(static_cast<TWinControl*>(c), g, dx + c->Left, dy + c->Top);
    }
  }

  // An edit box whose edits the toolkit makes itself (pastes) reach the control as the
  // user's. Keys go to the window, which passes them on.
  static Fl_Input* NewInput(TEdit* edit, int x, int y, int w, int h) {
    auto* input = new Hooked<Fl_Input>(edit, x, y, w, h);
    input->when(FL_WHEN_CHANGED);
    input->callback(
        [](Fl_Widget* widget, void* e) {
          auto* in = static_cast<Fl_Input*>(widget);
          std::string text = in->value();
          int caret = in->position();
          auto* edit = static_cast<TEdit*>(e);
          Application->PostInput([edit, text, caret] { edit->UserEdit(text, caret); });
        },
        edit);
    return input;
  }

  // A combo box: its edit box and an arrow button that drops its list down. Picking an
  // entry is the user's pick.
  static Fl_Widget* NewCombo(TComboBox* combo, int x, int y, int w, int h) {
    auto* group = new Hooked<Fl_Group>(combo, x, y, w, h);
    const int arrow = std::min(kComboArrow, w / 2);
    Fl_Input* input = NewInput(combo, x, y, w - arrow, h);
    auto* list = new Fl_Menu_Button(x + w - arrow, y, arrow, h);
    list->clear_visible_focus();
    list->callback(
        [](Fl_Widget* widget, void* c) {
          auto* combo = static_cast<TComboBox*>(c);
          const int index = static_cast<Fl_Menu_Button*>(widget)->value();
          Application->PostInput([combo, index] { user::Pick(combo, index); });
        },
        combo);
    group->resizable(input);
    group->end();
    return group;
  }

  static void SyncInput(Fl_Input* input, TEdit* edit) {
    if (edit->Text.get() != input->value()) input->value(edit->Text.get().c_str());
    input->textfont(edit->Font->Style.Contains(fsBold) ? FL_HELVETICA_BOLD : FL_HELVETICA);
    input->textsize(edit->Font->Pixels());
    input->color(ToFl(edit->Color));
    input->readonly(edit->ReadOnly);
    input->position(edit->SelStart + edit->SelLength, edit->SelStart);
    input->box(FL_DOWN_BOX);
  }

  static void SyncList(Fl_Menu_Button* list, TStrings* items) {
    list->clear();
    for (int i = 0; i < items->Count; ++i) {
      // The menu takes '/' for a submenu, a backslash for an escape, '&' for a shortcut,
      // '@' for a symbol.
      std::string label;
      for (char ch : items->Strings[i]) {
        if (ch == '/' || ch == '\\') label += '\\';
        if (ch == '&') label += '&';
        if (ch == '@') label += '@';
        label += ch;
      }
      list->add(label.c_str());
    }
    list->box(FL_UP_BOX);
    list->label("@-22>");
    list->labelsize(8);
  }

  Fl_Widget* Create(TControl* c, int x, int y) {
    const int w = std::max(1, c->Width), h = std::max(1, c->Height);
    if (auto* combo = dynamic_cast<TComboBox*>(c)) return NewCombo(combo, x, y, w, h);
    if (auto* edit = dynamic_cast<TEdit*>(c)) return NewInput(edit, x, y, w, h);
    if (dynamic_cast<TCheckBox*>(c))
      return ClickOnly(new Hooked<Fl_Check_Button>(c, x, y, w, h), c);
    if (dynamic_cast<TRadioButton*>(c))
      return ClickOnly(new Hooked<Fl_Round_Button>(c, x, y, w, h), c);
    if (dynamic_cast<TButton*>(c)) return ClickOnly(new Hooked<Fl_Button>(c, x, y, w, h), c);
    if (dynamic_cast<TSpeedButton*>(c)) {
      Fl_Widget* b = ClickOnly(new Hooked<Fl_Button>(c, x, y, w, h), c);
      b->clear_visible_focus();
      return b;
    }
    if (dynamic_cast<TProgressBar*>(c)) return new Hooked<Fl_Progress>(c, x, y, w, h);
    if (auto* ud = dynamic_cast<TUpDown*>(c)) {
      auto* group = new Fl_Group(x, y, w, h);
      auto* up = new Fl_Button(x, y, w, h / 2, "@-18>");
      auto* down = new Fl_Button(x, y + h / 2, w, h - h / 2, "@-12>");
      for (Fl_Button* b : {up, down}) {
        b->clear_visible_focus();
        b->labelsize(8);
      }
      up->callback(
          [](Fl_Widget*, void* u) {
            auto* ud = static_cast<TUpDown*>(u);
            Application->PostInput([ud] { user::Step(ud, true); });
          },
          ud);
      down->callback(
          [](Fl_Widget*, void* u) {
            auto* ud = static_cast<TUpDown*>(u);
            Application->PostInput([ud] { user::Step(ud, false); });
          },
          ud);
      group->end();
      return group;
    }
    if (dynamic_cast<TWinControl*>(c) && !dynamic_cast<TStaticText*>(c)) {
      auto* group = new Hooked<Fl_Group>(c, x, y, w, h);
      group->end();
      return group;
    }
    return new Hooked<Fl_Box>(c, x, y, w, h);
  }

  Fl_Widget* ClickOnly(Fl_Button* button, TControl* c) {
    button->callback(
        [](Fl_Widget*, void* control) {
          auto* c = static_cast<TControl*>(control);
          TShiftState shift = ShiftOfEvent();
          Application->PostInput([c, shift] { user::Click(c, shift); });
        },
        c);
    return button;
  }

  Fl_Widget* SyncControl(TControl* c, Fl_Group* group, int x, int y) {
    Fl_Widget*& slot = widgets_[c];
    if (!slot) {
      Fl_Group::current(nullptr);
      slot = Create(c, x, y);
      group->add(slot);
    }
    Fl_Widget* w = slot;
    const std::string label = ToUtf8(StripAccelerator(c->Caption), c->Font->Charset);
    std::string sig = Signature(label, x, y, c->Width, c->Height, c->Color, c->Visible, c->Enabled,
                                c->Font->Color, c->Font->Pixels(), c->Font->Style.Contains(fsBold));
    if (auto* edit = dynamic_cast<TEdit*>(c))
      sig += Signature(edit->Text.get(), edit->SelStart, edit->SelLength);
    if (auto* combo = dynamic_cast<TComboBox*>(c)) sig += Signature(combo->Items->GetText());
    if (c->ShowHint) sig += Signature(c->Hint);
    if (auto* check = dynamic_cast<TButtonControl*>(c)) sig += Signature(check->Checked.get());
    if (auto* bar = dynamic_cast<TProgressBar*>(c))
      sig += Signature(bar->Min.get(), bar->Max.get(), bar->Position.get());
    if (signatures_[c] == sig) return w;
    signatures_[c] = sig;

    int width = std::max(1, c->Width), height = std::max(1, c->Height);
    const bool text_only = dynamic_cast<TLabel*>(c) || dynamic_cast<TStaticText*>(c);
    if (text_only) {
      // Labels size themselves to their text.
      int tw = 0, th = 0;
      fl_font(c->Font->Style.Contains(fsBold) ? FL_HELVETICA_BOLD : FL_HELVETICA,
              c->Font->Pixels());
      fl_measure(label.c_str(), tw, th, 0);
      width = std::max(width, tw + 2);
      height = std::max(height, th);
    }
    w->resize(x, y, width, height);
    ApplyFont(w, *c->Font);
    w->color(ToFl(c->Color));
    if (c->Visible)
      w->show();
    else
      w->hide();
    if (c->Enabled)
      w->activate();
    else
      w->deactivate();

    // Hints show as tooltips, without their accelerator marks.
    if (c->ShowHint)
      w->copy_tooltip(Literal(ToUtf8(StripAccelerator(c->Hint), c->Font->Charset)).c_str());
    else
      w->tooltip(nullptr);

    if (auto* combo = dynamic_cast<TComboBox*>(c)) {
      auto* group = static_cast<Fl_Group*>(w);
      group->box(FL_NO_BOX);
      SyncInput(static_cast<Fl_Input*>(group->child(0)), combo);
      SyncList(static_cast<Fl_Menu_Button*>(group->child(1)), combo->Items);
    } else if (auto* edit = dynamic_cast<TEdit*>(c)) {
      SyncInput(static_cast<Fl_Input*>(w), edit);
    } else if (auto* check = dynamic_cast<TButtonControl*>(c)) {
      static_cast<Fl_Button*>(w)->value(check->Checked ? 1 : 0);
      w->copy_label(Literal(label).c_str());
      w->box(FL_NO_BOX);
    } else if (auto* bar = dynamic_cast<TProgressBar*>(c)) {
      auto* progress = static_cast<Fl_Progress*>(w);
      progress->minimum(static_cast<float>(bar->Min.get()));
      progress->maximum(static_cast<float>(std::max(bar->Max.get(), bar->Min.get() + 1)));
      progress->value(static_cast<float>(bar->Position.get()));
      progress->selection_color(fl_rgb_color(0, 0, 128));
      w->box(FL_THIN_DOWN_BOX);
    } else if (auto* panel = dynamic_cast<TPanel*>(c)) {
      w->copy_label(Literal(label).c_str());
      w->box(panel->BevelOuter == bvLowered  ? FL_THIN_DOWN_BOX
             : panel->BevelOuter == bvRaised ? FL_THIN_UP_BOX
                                             : FL_FLAT_BOX);
      w->align(panel->Alignment == taLeftJustify    ? FL_ALIGN_INSIDE | FL_ALIGN_LEFT
               : panel->Alignment == taRightJustify ? FL_ALIGN_INSIDE | FL_ALIGN_RIGHT
                                                    : FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
    } else if (dynamic_cast<TGroupBox*>(c)) {
      w->copy_label(Literal(label).c_str());
      w->box(FL_ENGRAVED_FRAME);
      w->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
    } else if (dynamic_cast<TButton*>(c) || dynamic_cast<TSpeedButton*>(c)) {
      w->copy_label(Literal(label).c_str());
      w->box(FL_UP_BOX);
      static_cast<Fl_Button*>(w)->down_box(FL_DOWN_BOX);
    } else if (text_only) {
      w->copy_label(Literal(label).c_str());
      w->box(FL_NO_BOX);
      w->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP);
      if (auto* l = dynamic_cast<TLabel*>(c); l && l->Transparent)
        w->box(FL_NO_BOX);
      else
        w->box(FL_FLAT_BOX);
    }
    if (Fl_Window* win = w->window()) win->redraw();
    return w;
  }

  std::map<const TControl*, Fl_Widget*> widgets_;
  std::map<const TControl*, std::string> signatures_;
  bool dirty_ = false;
  std::chrono::steady_clock::time_point last_sync_{};
  std::chrono::steady_clock::time_point last_check_{};
};

Fltk* g_fltk = nullptr;

}  // namespace

bool UseWindows() {
  if (!OpenDisplay()) return false;
  auto frontend = std::make_unique<Fltk>();
  g_fltk = frontend.get();
  SetFrontend(std::move(frontend));
  return true;
}

bool ReadWindowPixels(TForm* form, std::vector<uint8_t>& rgb, int& width, int& height) {
  if (!g_fltk || &CurrentFrontend() != g_fltk) return false;
  g_fltk->SyncNow();
  Fl_Window* win = g_fltk->WindowOf(form);
  if (!win || !win->shown()) return false;
  // Let the server map and expose the window, then draw it.
  for (int i = 0; i < 100 && !win->visible_r(); ++i) Fl::wait(0.05);
  // Draw, wait for the server to have drawn, and once more for expose events that came in
  // meanwhile.
  for (int round = 0; round < 2; ++round) {
    while (Fl::wait(0) > 0) {
    }
    win->redraw();
    Fl::flush();
    SyncDisplay();
  }
  win->make_current();
  width = win->w();
  height = win->h();
  rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  return fl_read_image(rgb.data(), 0, 0, width, height) != nullptr;
}

}  // namespace vcl
