// The application: its forms and timers, the message loop on the machine's clock, the idle
// event, modal message boxes, and the command line that picks the front-end.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <Dialogs.hpp>
#include <ExtCtrls.hpp>
#include <Forms.hpp>

#include "pc/clock.h"
#include "pc/machine.h"
#include "vcl/forms/frontend.h"
#include "vcl/forms/display.h"
#include "vcl/forms/interrupts.h"
#include "vcl/forms/script.h"
#include "win32/window.h"

TApplication* Application = new TApplication;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  DestroyForms();
  if (Handle && pc::Machine::Running()) win32::DestroyWindowHandle(Handle);
}

void TApplication::DestroyForms() {
  while (ComponentCount() > 0) Components(ComponentCount() - 1)->Free();
}

void TApplication::Initialize() {
  if (!Handle) Handle = win32::CreateWindowHandle();
}

extern "C" BOOL WINAPI IsIconic(HWND hWnd) {
  if (!Application || !hWnd || !Application->IsMinimized()) return FALSE;
  return hWnd == Application->Handle ||
         (Application->MainForm && hWnd == Application->MainForm->Handle);
}

void TApplication::AddTimer(TTimer* timer) {
  timers_.push_back(timer);
}
void TApplication::RemoveTimer(TTimer* timer) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}
void TApplication::AddForm(TForm* form) {
  forms_.push_back(form);
}
void TApplication::RemoveForm(TForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  modal_stack_.erase(std::remove(modal_stack_.begin(), modal_stack_.end(), form),
                     modal_stack_.end());
}

TForm* TApplication::ActiveForm() const {
  if (!modal_stack_.empty()) return modal_stack_.back();
  return MainForm;
}

void TApplication::PostInput(std::function<void()> action, int64_t at) {
  input_.push_back({at, std::move(action)});
}

// ---- The message loop -------------------------------------------------------------------

void TApplication::Run() {
  // A script that names a control no form has stops the program before it starts.
  if (!vcl::CommandLineScript().empty()) {
    std::string error;
    if (!vcl::StartScript(vcl::CommandLineScript(), error)) {
      std::cerr << ExeName << ": --do: " << error << std::endl;
      DestroyForms();
      std::exit(2);
    }
  }
  if (MainForm && ShowMainForm) {
    if (MainForm->WindowState == wsMinimized) Minimize();
    MainForm->Show();
  }
  while (!Terminated) {
    try {
      HandleMessage();
    } catch (const Exception& e) {
      ShowException(e);
    }
  }
  DestroyForms();
  if (!vcl::CommandLineScript().empty() && vcl::ScriptFailed()) std::exit(2);
}

void TApplication::Terminate() {
  PostQuitMessage(0);
}

void TApplication::HandleMessage() {
  if (!HandleOne()) Idle();
  vcl::CurrentFrontend().Poll();
  CheckRunFor();
  CheckInterrupt();
}

void TApplication::ProcessMessages() {
  // The person's input too, as the window system's queue holds it.
  vcl::CurrentFrontend().Poll();
  while (!Terminated && HandleOne()) {
  }
  CheckRunFor();
  CheckInterrupt();
}

bool TApplication::HandleOne() {
  bool handled = false;
  MSG msg;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      Terminated = true;
    } else {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    handled = true;
  } else {
    handled = HandleInput() || FireDueTimer();
  }
  if (handled) vcl::CurrentFrontend().Refresh();
  return handled;
}

bool TApplication::HandleInput() {
  // The first input that is due, in the order posted: a later time posted first does not
  // hold back what is due now.
  const int64_t now = pc::Now();
  auto due =
      std::find_if(input_.begin(), input_.end(), [now](const Input& in) { return in.at <= now; });
  if (due == input_.end()) return false;
  std::function<void()> action = std::move(due->action);
  input_.erase(due);
  try {
    action();
  } catch (const Exception& e) {
    ShowException(e);
  }
  return true;
}

bool TApplication::FireDueTimer() {
  TTimer* due = nullptr;
  for (TTimer* t : timers_)
    if (t->Due() <= pc::Now() && (!due || t->Due() < due->Due())) due = t;
  if (!due) return false;
  try {
    due->Fire();
  } catch (const Exception& e) {
    ShowException(e);
  }
  return true;
}

int64_t TApplication::NextDeadline() const {
  int64_t next = pc::kForever;
  for (TTimer* t : timers_) next = std::min(next, t->Due());
  for (const Input& in : input_) next = std::min(next, in.at);
  if (stop_at_ >= 0 && !stopping_) next = std::min(next, stop_at_);
  if (vcl::InterruptsCaught()) next = std::min(next, pc::Now() + vcl::kInterruptPoll);
  return next;
}

void TApplication::Idle() {
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  vcl::CurrentFrontend().Refresh();
  // An idle handler that is not done is called again at once; the poll in PeekMessageA
  // keeps the clock moving meanwhile.
  if (done) vcl::CurrentFrontend().Wait(NextDeadline());
}

void TApplication::CheckRunFor() {
  if (stop_at_ < 0 || stopping_ || pc::Now() < stop_at_) return;
  // The normal shutdown, with yes to the close question.
  stopping_ = true;
  vcl::AnswerYesToAll() = true;
  if (MainForm)
    MainForm->Close();
  else
    Terminate();
  vcl::AnswerYesToAll() = false;
}

void TApplication::CheckInterrupt() {
  if (!vcl::TakeInterrupt()) return;
  // The main window's close, without its question: the user has already said so.
  if (MainForm) {
    MainForm->OnCloseQuery = nullptr;
    MainForm->Close();
  }
  Terminate();
}

void TApplication::Minimize() {
  minimized_ = true;
  vcl::CurrentFrontend().Refresh();
}

void TApplication::Restore() {
  minimized_ = false;
  vcl::CurrentFrontend().Refresh();
}

// ---- Message boxes and errors ----------------------------------------------------------

int TApplication::MessageBox(const char* Text, const char* Caption, UINT Flags) {
  return vcl::CurrentFrontend().MessageBox(Text ? Text : "", Caption ? Caption : "Error", Flags);
}

void TApplication::HandleException(TObject*) {
  try {
    throw;
  } catch (const Exception& e) {
    ShowException(e);
  }
}

void TApplication::ShowException(const Exception& E) {
  AnsiString text = E.Message;
  if (!text.empty() && text.back() != '.') text += ".";
  MessageBox(text.c_str(), Title.c_str(), MB_OK | MB_ICONSTOP);
}

void ShowMessage(const AnsiString& Msg) {
  Application->MessageBox(Msg.c_str(), Application->Title.c_str(), MB_OK);
}

// ---- Command line -----------------------------------------------------------------------

namespace {
// A person reads the headless lines on a terminal or in a log that runs for days: what
// changed, at most every five seconds of the machine's time. The detailed lines, for
// scripts, say everything the windows show, at most twice a second.
constexpr int64_t kChangeLineInterval = 5'000'000;
constexpr int64_t kStatusLineInterval = 500'000;

const char* const kUsage =
    " [--headless] [--detailed] [--machine PROFILE] [--run-for SECONDS]"
    " [--answer ok|cancel|yes|no] [--do \"ACTION; ...\"]\n"
    "  --headless         no window: what changes in the windows is printed as lines of text,\n"
    "                     at most every five seconds, and each warning at once\n"
    "  --detailed         headless lines that say all the windows show, twice a second\n"
    "  --machine PROFILE  the emulated PC to run on (else VORNAK_MACHINE, else machine.ini\n"
    "                     beside the program)\n"
    "  --run-for SECONDS  close the program after this long, as its close box would\n"
    "  --answer ANSWER    answer every message box this way\n"
    "  --do STEPS         act on the windows: click NAME; type NAME TEXT; key [shift+]KEY;\n"
    "                     wait MS; close\n"
    "  -h, --help         this text\n"
    "Options take their value as the next argument or after '=' (--run-for=30).\n";

[[noreturn]] void Usage(const char* program, const std::string& problem) {
  std::cerr << program << ": " << problem << "\n"
            << "usage: " << program << kUsage;
  std::exit(2);
}

// Seconds the program runs, as machine microseconds: a number that a run can reach.
int64_t RunForMicros(const char* program, const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // About a hundred thousand years: more is a mistake, and would not fit the clock.
  constexpr double kLongest = 3e12;
  if (text.empty() || end == text.c_str() || *end || !std::isfinite(seconds) || seconds < 0 ||
      seconds > kLongest)
    Usage(program, "--run-for takes a number of seconds from 0 to 3e12, not \"" + text + "\"");
  return static_cast<int64_t>(seconds * 1e6);
}
}  // namespace

void TApplication::ParseCommandLine(int argc, char** argv) {
  ExeName = argc > 0 ? argv[0] : "";
  const char* program = argc > 0 ? argv[0] : "program";
  bool headless = false;
  bool detailed = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // --opt=value is --opt value.
    std::optional<std::string> inline_value;
    if (const size_t equals = arg.find('=');
        arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = arg.substr(equals + 1);
      arg.resize(equals);
    }
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= argc) Usage(program, arg + " needs a value");
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      std::cout << "usage: " << program << kUsage;
      std::exit(0);
    } else if (arg == "--headless") {
      if (inline_value) Usage(program, "--headless takes no value");
      headless = true;
    } else if (arg == "--detailed") {
      if (inline_value) Usage(program, "--detailed takes no value");
      detailed = true;
    } else if (arg == "--machine") {
      // The same as VORNAK_MACHINE; read when the machine boots.
      const std::string profile = value();
      if (profile.empty()) Usage(program, "--machine needs the path of a machine profile");
      setenv("VORNAK_MACHINE", profile.c_str(), 1);
    } else if (arg == "--run-for") {
      stop_at_ = RunForMicros(program, value());
    } else if (arg == "--answer") {
      std::string text = value();
      int answer = vcl::AnswerFromName(text);
      if (!answer) Usage(program, "bad --answer " + text);
      vcl::CommandLineAnswer() = answer;
    } else if (arg == "--do") {
      std::string error;
      if (!vcl::ParseScript(value(), vcl::CommandLineScript(), error))
        Usage(program, "--do: " + error);
    } else {
      Usage(program, (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + arg);
    }
  }
  // Ctrl+C closes the program as its window's close would.
  vcl::CatchInterrupts();
  // A front-end chosen before (a test's) stays.
  if (vcl::FrontendChosen()) return;
  // Real windows need a clock that keeps pace with the host; on one that does not, the
  // program runs headless, as fast as its emulated time allows.
  const char* display = std::getenv("DISPLAY");
  if (headless || !display || !*display || !pc::KeepsPaceWithHost() || !vcl::UseWindows())
    vcl::UseHeadless(std::cout, detailed ? kStatusLineInterval : kChangeLineInterval,
                     detailed ? vcl::HeadlessLines::Detailed : vcl::HeadlessLines::Changes);
}
