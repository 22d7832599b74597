// The front-end in use, message box answers without a person, and the keyboard state.
#include <algorithm>
#include <cctype>
#include <iostream>

#include "vcl/forms/display.h"
#include "vcl/forms/frontend.h"

namespace vcl {

namespace {
// The function-local static is built on first call, so the slot exists even when a front-end is
// asked for during other static initialisation.
std::unique_ptr<Frontend>& Slot() {
  static std::unique_ptr<Frontend> frontend;
  return frontend;
}
bool g_chosen = false;
TShiftState g_shift;
}  // namespace

Frontend& CurrentFrontend() {
  if (!Slot()) {
    // UseHeadless goes through SetFrontend, which sets g_chosen, so it is cleared again here: this
    // front-end was defaulted, not chosen.
    UseHeadless(std::cout);
    g_chosen = false;
  }
  return *Slot();
}

void SetFrontend(std::unique_ptr<Frontend> frontend) {
  Slot() = std::move(frontend);
  g_chosen = true;
}

bool FrontendChosen() {
  return g_chosen;
}

std::vector<int> MessageBoxButtons(UINT flags) {
  // The low four bits select the button set; any value not listed gets a lone OK.
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case 2:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case 5:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxDefault(UINT flags) {
  std::vector<int> buttons = MessageBoxButtons(flags);
  // Bits 8 to 11 give the default button's position, and a position past the set falls back to the
  // first button. For example, 2 with {IDYES, IDNO} gives IDYES.
  size_t index = (flags >> 8) & 0xF;
  return buttons[index < buttons.size() ? index : 0];
}

const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "Abort";
    case IDRETRY:
      return "Retry";
    case IDIGNORE:
      return "Ignore";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "?";
  }
}

int AnswerFromName(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Each id from IDOK to IDNO is tried by comparing its lowercased name with the lowercased input.
  for (int answer = IDOK; answer <= IDNO; ++answer) {
    std::string known = AnswerName(answer);
    for (char& c : known) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (known == lower) return answer;
  }
  return 0;
}

int& CommandLineAnswer() {
  static int answer = 0;
  return answer;
}

bool& AnswerYesToAll() {
  static bool yes = false;
  return yes;
}

int AutomaticAnswer(UINT flags) {
  std::vector<int> buttons = MessageBoxButtons(flags);
  auto offered = [&](int a) {
    return std::find(buttons.begin(), buttons.end(), a) != buttons.end();
  };
  // Yes-to-all takes precedence over the command line, preferring Yes, then OK, then the box's
  // default.
  if (AnswerYesToAll())
    return offered(IDYES) ? IDYES : offered(IDOK) ? IDOK : MessageBoxDefault(flags);
  // A command-line answer counts only when this box offers it, so "retry" on an OK-only box gets
  // the default.
  if (CommandLineAnswer() && offered(CommandLineAnswer())) return CommandLineAnswer();
  return MessageBoxDefault(flags);
}

void SetShiftState(TShiftState shift) {
  g_shift = shift;
}
TShiftState CurrentShiftState() {
  return g_shift;
}

AnsiString StripAccelerator(const AnsiString& caption) {
  AnsiString out;
  for (size_t i = 0; i < caption.size(); ++i) {
    // An '&' is dropped and the character after it is kept, even another '&'. A trailing '&'
    // stays.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

}  // namespace vcl

extern "C" SHORT WINAPI GetKeyState(int nVirtKey) {
  TShiftState shift = vcl::CurrentShiftState();
  // Only Shift, Ctrl and Alt are tracked; every other key reports up.
  bool down = (nVirtKey == VK_SHIFT && shift.Contains(ssShift)) ||
              (nVirtKey == VK_CONTROL && shift.Contains(ssCtrl)) ||
              (nVirtKey == VK_MENU && shift.Contains(ssAlt));
  return down ? static_cast<SHORT>(0x8000) : 0;
}
