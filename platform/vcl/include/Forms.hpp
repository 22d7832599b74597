// Forms and the application: windows with a handle and a message map, modal showing, the
// close question, and the message loop with its timers and idle event.
#ifndef VCL_FORMS_HPP
#define VCL_FORMS_HPP

#include <cstdint>
#include <deque>
#include <memory>

#include "Controls.hpp"
#include "Messages.hpp"

class TButton;
class TTimer;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIconElement { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
class TBorderIcons {
 public:
  TBorderIcons& operator<<(TBorderIconElement e) {
    bits_ |= e;
    return *this;
  }
  TBorderIcons& operator>>(TBorderIconElement e) {
    bits_ &= ~e;
    return *this;
  }
  bool Contains(TBorderIconElement e) const { return (bits_ & e) != 0; }

 private:
  int bits_ = biSystemMenu | biMinimize | biMaximize;
};
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

typedef std::function<void(TObject* Sender, bool& CanClose)> TCloseQueryEvent;
typedef std::function<void(TObject* Sender, TCloseAction& Action)> TCloseEvent;
typedef std::function<void(TObject* Sender, bool& Done)> TIdleEvent;

// A top-level window. Its constructor builds its components; OnCreate runs once the object
// is whole (Application->CreateForm), OnDestroy before it comes apart (Free, or the owner's
// destruction). Width and Height include the frame; ClientWidth and ClientHeight do not.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  vcl::Property<int> ClientWidth;
  vcl::Property<int> ClientHeight;
  vcl::Property<TFormBorderStyle> BorderStyle;
  TBorderIcons BorderIcons;
  TPosition Position = poDesigned;
  TWindowState WindowState = wsNormal;
  // The form sees every key before the focused control does.
  bool KeyPreview = false;
  // The focused control; assigning moves the focus (OnExit of the old, OnEnter of the new).
  vcl::Property<TWinControl*> ActiveControl;
  TModalResult ModalResult = mrNone;
  HWND Handle;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;

  void Show();
  void Hide();
  // Asks OnCloseQuery; then hides the form, or for the main form ends the application.
  // In a modal form it sets ModalResult to mrCancel instead.
  void Close();
  // Shows the form and runs the message loop until ModalResult is set; returns it.
  int ShowModal();
  bool CloseQuery();
  bool Modal() const { return modal_; }

  // Routes a window message (TMessage*) to its handler; forms override it with a message
  // map. Unknown messages go to DefaultHandler.
  virtual void Dispatch(void* Message);
  virtual void DefaultHandler(void* Message);
  // Sends a message to the form at once.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);

  // A key pressed while this form is active: key preview, the focused control, then the
  // dialog keys (Tab, Enter for the default button, Escape for the cancel button).
  void KeyDownFromUser(WORD Key, TShiftState Shift);
  void KeyPressFromUser(char Key);
  // Moves the focus to the next (or previous) tab stop after `current`.
  void SelectNext(TWinControl* current, bool forward);

  void AfterConstruction();
  void BeforeDestruction() override;

 protected:
  void ParentChanged(TWinControl*) override {}

 private:
  friend class TWinControl;
  void FocusChanged(TWinControl* old);
  void UpdateFrame();
  TButton* FindButton(bool cancel) const;
  // Every tab stop of the form, in tab order.
  std::vector<TWinControl*> TabStops() const;

  // A control goes away: the form forgets it as its focused control.
  void ForgetControl(TWinControl* control);

  bool modal_ = false;
  TWinControl* entered_ = nullptr;  // the control that last received its focus events
  bool created_ = false;
  bool destroying_ = false;
};

#define __classid(T) static_cast<T*>(nullptr)

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Reads --headless, --machine PROFILE, --run-for SECONDS, --answer ok|cancel|yes|no and
  // --do "ACTION; ..." (scripted input, vcl/forms/script.h), also as --opt=value, and picks
  // the front-end; -h or --help prints the usage and ends the program, anything else ends
  // it with the usage and status 2. Ctrl+C and SIGTERM then close the main window without
  // its close question. Must run before anything touches the machine.
  void ParseCommandLine(int argc, char** argv);
  void Initialize();
  // Application->CreateForm(__classid(TMainForm), &MainForm); the first form created
  // becomes the main form.
  template <class T>
  void CreateForm(T*, T** reference) {
    T* form = new T(this);
    *reference = form;
    form->AfterConstruction();
    if (!MainForm) MainForm = form;
  }
  // Shows the main form and handles messages until the application ends; then destroys
  // its forms.
  void Run();
  void Terminate();
  // Handles everything pending (messages, due timers, user input) and returns.
  void ProcessMessages();
  // Handles one message, or when there is none runs the idle event and waits.
  void HandleMessage();

  void Minimize();
  void Restore();
  bool IsMinimized() const { return minimized_; }

  // A message box answered by the user (or, headless, by its default or the command
  // line); returns IDOK, IDCANCEL, ...
  int MessageBox(const char* Text, const char* Caption, UINT Flags = MB_OK);
  void HandleException(TObject* Sender);
  void ShowException(const Exception& E);
  // Not of the class library: a warning for the person running the program (a setting
  // that works, but not as they will have meant), said once on standard error as
  // "program: text" and in the headless output.
  void Warn(const AnsiString& text);

  TForm* MainForm = nullptr;
  AnsiString Title;
  AnsiString ExeName;
  bool ShowMainForm = true;
  bool Terminated = false;
  TIdleEvent OnIdle;
  HWND Handle = nullptr;

  // ---- for the forms layer, its front-ends and the simulated user ----
  struct Input {
    int64_t at;
    std::function<void()> action;
  };
  // Queues user input to be handled by the message loop once the clock reaches `at`.
  void PostInput(std::function<void()> action, int64_t at = 0);
  void AddTimer(TTimer* timer);
  void RemoveTimer(TTimer* timer);
  void AddForm(TForm* form);
  void RemoveForm(TForm* form);
  const std::vector<TForm*>& Forms() const { return forms_; }
  // The form that takes input now: the innermost modal form, else the main form.
  TForm* ActiveForm() const;
  std::vector<TForm*> modal_stack_;

 private:
  // One step of work; false when there was nothing to do.
  bool HandleOne();
  bool FireDueTimer();
  bool HandleInput();
  void Idle();
  int64_t NextDeadline() const;
  void CheckRunFor();
  void CheckInterrupt();
  void DestroyForms();

  std::vector<TTimer*> timers_;
  std::vector<TForm*> forms_;
  std::deque<Input> input_;
  bool minimized_ = false;
  int64_t stop_at_ = -1;
  bool stopping_ = false;
};

extern TApplication* Application;

#endif
