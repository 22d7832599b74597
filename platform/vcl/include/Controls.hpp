// Components, controls and windowed controls: ownership, parents and geometry, the common
// events, keyboard focus and the keyboard and mouse input the forms pass on to them.
#ifndef VCL_CONTROLS_HPP
#define VCL_CONTROLS_HPP

#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

#include "Classes.hpp"
#include "Graphics.hpp"
#include "SysUtils.hpp"
#include "System.hpp"
#include "vcl_property.h"

// The original compiler's calling-convention and visibility keywords.
#define __fastcall
#define __published public

// Keys and dialog answers this layer adds to the Windows names.
#ifndef VK_BACK
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#endif
#ifndef MB_OKCANCEL
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#endif
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#endif

#ifdef __cplusplus
extern "C" {
#endif
// Negative (high bit set) while the key is down, as the simulated or real keyboard has it.
SHORT WINAPI GetKeyState(int nVirtKey);
// Whether the window (the application's or its main form's) is minimised.
BOOL WINAPI IsIconic(HWND hWnd);
#ifdef __cplusplus
}
#endif

class TWinControl;
class TForm;

// Binds a method to its object, as the original's closures do:
//   Button1->OnClick = Closure(this, &TForm1::Button1Click);
template <class C, class R, class... A>
std::function<R(A...)> Closure(C* object, R (C::*method)(A...)) {
  return [object, method](A... args) -> R { return (object->*method)(std::forward<A>(args)...); };
}

typedef std::function<void(TObject* Sender)> TNotifyEvent;

enum TShiftStateElement {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
// A set of TShiftStateElement: Shift.Contains(ssShift); TShiftState() << ssShift.
class TShiftState {
 public:
  TShiftState() = default;
  TShiftState& operator<<(TShiftStateElement e) {
    bits_ |= e;
    return *this;
  }
  TShiftState& operator>>(TShiftStateElement e) {
    bits_ &= ~e;
    return *this;
  }
  bool Contains(TShiftStateElement e) const { return (bits_ & e) != 0; }
  bool operator==(const TShiftState& o) const { return bits_ == o.bits_; }
  int Bits() const { return bits_; }

 private:
  int bits_ = 0;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

typedef std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)> TKeyEvent;
typedef std::function<void(TObject* Sender, char& Key)> TKeyPressEvent;
typedef std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>
    TMouseEvent;

typedef int TModalResult;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = IDOK;
inline constexpr TModalResult mrCancel = IDCANCEL;
inline constexpr TModalResult mrAbort = IDABORT;
inline constexpr TModalResult mrRetry = IDRETRY;
inline constexpr TModalResult mrIgnore = IDIGNORE;
inline constexpr TModalResult mrYes = IDYES;
inline constexpr TModalResult mrNo = IDNO;

// Owns components and destroys them with itself, the last created first.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* GetOwner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }

  // Runs the destruction events (a form's OnDestroy) while the object is whole, then
  // deletes it. Owners free their components this way.
  void Free();
  virtual void BeforeDestruction() {}

  AnsiString Name;
  int Tag = 0;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// Anything visible on a form. Positions are pixels from the top left of the parent's
// client area. A control takes its parent's font when it is put on the parent.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  vcl::Property<TWinControl*> Parent;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  vcl::Property<AnsiString> Caption;
  TColor Color = clBtnFace;
  TFont* Font;
  bool Visible = true;
  bool Enabled = true;
  AnsiString Hint;
  bool ShowHint = false;
  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  void Show() { Visible = true; }
  void Hide() { Visible = false; }
  void BringToFront() {}
  // Paints now: front-ends with a display update it at once.
  void Repaint();
  void Refresh() { Repaint(); }
  void Update() { Repaint(); }

  // Visible, and so are all its parents up to a visible form.
  bool Showing() const;
  // Enabled, and so are all its parents.
  bool EnabledChain() const;
  TForm* ParentForm() const;

  virtual void Click();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);

  // What the simulated or real user does with a pointer click on the control.
  virtual void UserClick() { Click(); }

 protected:
  // Called after the control was put on a new parent.
  virtual void ParentChanged(TWinControl* old);

 private:
  void MoveToParent();
  TWinControl* attached_ = nullptr;  // the parent whose list holds this control
};

// A control drawn on its parent's surface; never takes the keyboard focus.
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
};

// A control with a window of its own: it can hold controls and take the keyboard focus.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(index); }

  int TabOrder = 0;
  bool TabStop = false;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

  // Showing, enabled, and on a form that may take input now.
  virtual bool CanFocus() const;
  void SetFocus();
  bool Focused() const;

  // A key for this control: its OnKeyDown, then what the control itself does with it.
  void DoKeyDown(WORD& Key, TShiftState Shift);
  void DoKeyPress(char& Key);

  // Children in tab order.
  std::vector<TWinControl*> TabList() const;
  // Whether this control is one Tab stops at (a radio button only when it is checked).
  virtual bool IsTabStop() const { return TabStop; }
  // Whether a pointer click gives the control the focus.
  virtual bool ClickFocuses() const { return false; }

 protected:
  friend class TControl;
  // What the control does with a key its events left alone.
  virtual void KeyDown(WORD& /*Key*/, TShiftState /*Shift*/) {}
  virtual void KeyPress(char& /*Key*/) {}
  virtual void DoEnter();
  virtual void DoExit();
  friend class TForm;

 private:
  std::vector<TControl*> controls_;
};

#endif
