// The front-end that shows the forms to a person: headless (a line of text per change of
// what a person would see) or real windows. The forms layer tells it when something may
// have changed and asks it to wait for input and to answer message boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <Forms.hpp>

namespace vcl {

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Something was handled: show what changed.
  virtual void Refresh() = 0;
  // Nothing to do before `deadline` (machine microseconds): wait for a posted message or
  // user input, at most until then.
  virtual void Wait(int64_t deadline) = 0;
  // Shows a message box and returns the answer (IDOK, IDCANCEL, ...).
  virtual int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) = 0;
  // The loop is busy (messages keep coming, or an idle handler that is never done): take
  // the person's input now and then all the same.
  virtual void Poll() {}
  // A control goes away.
  virtual void Forget(TControl*) {}
  // A warning for the person running the program, already said on standard error: shown
  // at once where the front-end shows what happens.
  virtual void Warn(const std::string&) {}
};

// The front-end in use; headless on standard output until another is chosen.
Frontend& CurrentFrontend();
void SetFrontend(std::unique_ptr<Frontend> frontend);
// Whether a front-end was chosen (by the command line or a test) rather than defaulted.
bool FrontendChosen();

// The buttons of a message box type, as IDOK, IDCANCEL, ... in display order.
std::vector<int> MessageBoxButtons(UINT flags);
int MessageBoxDefault(UINT flags);
const char* AnswerName(int answer);
// "ok", "cancel", "yes", "no" (any case) to IDOK..., 0 when unknown.
int AnswerFromName(const std::string& name);

// How the command line wants message boxes answered: 0 for each box's default button.
int& CommandLineAnswer();
// While set, every message box is answered with OK or Yes (the shutdown of --run-for).
bool& AnswerYesToAll();
// The answer a box gets without a person: forced, then the command line's, then default.
int AutomaticAnswer(UINT flags);

// Keys held down for GetKeyState, as the simulated or real keyboard reports them.
void SetShiftState(TShiftState shift);
TShiftState CurrentShiftState();

// A control goes away: the description forgets what it remembered of it.
void ForgetDescribed(const TControl* control);

// Text of a caption for display: Windows-1250 when the font says East European, else
// Windows-1252, converted to UTF-8.
std::string ToUtf8(const AnsiString& text, TFontCharset charset);
// The caption without its accelerator marks ("&Tune" shows "Tune", "&&" shows "&").
AnsiString StripAccelerator(const AnsiString& caption);

}  // namespace vcl
