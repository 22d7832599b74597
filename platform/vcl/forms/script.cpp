// Scripted input: parsing the steps, and running them one after another as user input.
#include "vcl/forms/script.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>

#include <Forms.hpp>
#include <StdCtrls.hpp>

#include "pc/clock.h"
#include "vcl/forms/user.h"

namespace vcl {

namespace {

// How long a step waits for its control to become reachable, and how often it looks.
constexpr int64_t kPatience = 10'000'000;
// Both are on the machine clock's microseconds, the same unit a wait step's milliseconds are
// scaled to below. A step may wait 10 s for its control and is checked every 50 ms, so it gets
// about 200 tries before the script fails.
constexpr int64_t kRetry = 50'000;

// Lowercases byte by byte, and the cast to unsigned char keeps bytes above 127 valid for
// std::tolower. Actions and key names are compared without regard to case this way; control names
// are not.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips only spaces and tabs from both ends, so "  key enter " gives "key enter". A text of
// blanks alone gives the empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The first word of `text`, and what follows it without the blanks between.
std::string SplitWord(const std::string& text, std::string& rest) {
  // For "type edFreq 631,25" this returns "type" and sets rest to "edFreq 631,25". A text with no
  // blank is one word and leaves rest empty.
  const size_t end = text.find_first_of(" \t");
  if (end == std::string::npos) {
    rest.clear();
    return text;
  }
  rest = Trimmed(text.substr(end));
  return text.substr(0, end);
}

// Peels modifiers off the front at each '+' until one key name remains. For example,
// "ctrl+shift+a" adds ssCtrl, then ssShift, and leaves "a", which is stored as 'A'. A '+' at the
// very end stops the peeling, so "+" and "ctrl+" reach the name check as they are and fail.
bool ParseKey(const std::string& text, ScriptStep& step) {
  static const std::pair<const char*, WORD> kNames[] = {
      {"left", VK_LEFT},    {"right", VK_RIGHT},   {"up", VK_UP},          {"down", VK_DOWN},
      {"enter", VK_RETURN}, {"return", VK_RETURN}, {"tab", VK_TAB},        {"escape", VK_ESCAPE},
      {"esc", VK_ESCAPE},   {"space", VK_SPACE},   {"backspace", VK_BACK}, {"delete", VK_DELETE},
      {"home", VK_HOME},    {"end", VK_END}};
  std::string key = Lower(text);
  for (;;) {
    const size_t plus = key.find('+');
    if (plus == std::string::npos || plus + 1 == key.size()) break;
    const std::string modifier = key.substr(0, plus);
    if (modifier == "shift")
      step.shift << ssShift;
    else if (modifier == "ctrl")
      step.shift << ssCtrl;
    else if (modifier == "alt")
      step.shift << ssAlt;
    else
      return false;
    key = key.substr(plus + 1);
  }
  for (const auto& [name, code] : kNames)
    if (key == name) {
      step.key = code;
      return true;
    }
  // A single letter or digit maps to its uppercase character, which is how the key codes for
  // letters and digits are numbered.
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    step.key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(key[0])));
    return true;
  }
  return false;
}

// Fills `step` from one trimmed piece. `source` is kept whole, and every failure quotes it in
// `error`.
bool ParseStep(const std::string& source, ScriptStep& step, std::string& error) {
  step.source = source;
  std::string rest;
  const std::string action = Lower(SplitWord(source, rest));
  auto fail = [&](const std::string& why) {
    error = "\"" + source + "\": " + why;
    return false;
  };
  if (action == "click" || action == "type") {
    step.kind = action == "click" ? ScriptStep::Click : ScriptStep::Type;
    // The control name is the next word, and the rest, with its inner blanks kept, becomes the
    // text. An empty text is allowed and empties the edit when performed.
    step.name = SplitWord(rest, step.text);
    if (step.name.empty()) return fail(action + " needs the name of a control");
    if (step.kind == ScriptStep::Click && !step.text.empty())
      return fail("click takes only the name of a control");
    return true;
  }
  if (action == "key") {
    step.kind = ScriptStep::Key;
    if (rest.empty() || !ParseKey(rest, step)) return fail("not a key this script knows");
    return true;
  }
  if (action == "wait") {
    step.kind = ScriptStep::Wait;
    // Allowing at most nine digits means stoll cannot throw, and ms * 1000 stays far below the
    // int64 limit when the wait is scheduled.
    if (rest.empty() || rest.size() > 9 ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return fail("wait needs milliseconds, a whole number");
    step.ms = std::stoll(rest);
    return true;
  }
  if (action == "close") {
    step.kind = ScriptStep::Close;
    if (!rest.empty()) return fail("close takes nothing more");
    return true;
  }
  return fail("unknown action \"" + action + "\" (click, type, key, wait, close)");
}

// The component called `name` that `owner` owns, directly or through its components.
TComponent* FindOwned(TComponent* owner, const std::string& name) {
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* c = owner->Components(i);
    if (c->Name == name) return c;
    if (TComponent* inner = FindOwned(c, name)) return inner;
  }
  return nullptr;
}

// The control a person would mean: on the form that takes input now, else on any form.
TControl* FindControl(const std::string& name) {
  // A component of that name that is not a control counts as not found here, and the search goes
  // on through every form.
  if (TForm* active = Application->ActiveForm())
    if (auto* c = dynamic_cast<TControl*>(FindOwned(active, name))) return c;
  for (TForm* form : Application->Forms())
    if (auto* c = dynamic_cast<TControl*>(FindOwned(form, name))) return c;
  return nullptr;
}

// Holds the one script in progress, shared by every queued RunNextStep call. `next` indexes the
// step to try, and `failed` stops all later calls.
struct Runner {
  std::vector<ScriptStep> steps;
  size_t next = 0;
  int64_t waitingSince = -1;  // the step's control was unreachable from then on
  bool failed = false;
  std::string error;
};

Runner& TheRunner() {
  static Runner runner;
  return runner;
}

bool Ready(const ScriptStep& step) {
  TForm* active = Application->ActiveForm();
  switch (step.kind) {
    case ScriptStep::Click:
      return user::Reachable(FindControl(step.name));
    case ScriptStep::Type: {
      auto* edit = dynamic_cast<TEdit*>(FindControl(step.name));
      // Type also needs CanFocus because Perform focuses the edit before typing into it.
      return user::Reachable(edit) && edit->CanFocus();
    }
    case ScriptStep::Key:
      return active && active->Visible;
    case ScriptStep::Close:
      // Close waits until the main form is itself the active and visible form, so it does not run
      // while another form is active.
      return active && active == Application->MainForm && active->Visible;
    case ScriptStep::Wait:
      return true;
  }
  return false;
}

void Perform(const ScriptStep& step) {
  switch (step.kind) {
    case ScriptStep::Click:
      user::Click(FindControl(step.name));
      break;
    case ScriptStep::Type: {
      auto* edit = dynamic_cast<TEdit*>(FindControl(step.name));
      user::Focus(edit);
      edit->SelectAll();
      // The first key replaces the whole text, and each one after it adds to it.
      if (step.text.empty())
        edit->UserEdit("", 0);
      else
        user::Type(step.text);
      break;
    }
    case ScriptStep::Key:
      user::PressKey(step.key, step.shift);
      break;
    case ScriptStep::Close:
      user::Close(Application->MainForm);
      break;
    case ScriptStep::Wait:
      break;
  }
}

void RunNextStep() {
  Runner& runner = TheRunner();
  if (runner.failed || runner.next >= runner.steps.size()) return;
  // Held by value, so the step stays usable even if the runner's steps are replaced while Perform
  // runs.
  const ScriptStep step = runner.steps[runner.next];
  if (!Ready(step)) {
    // The patience clock starts at this step's first miss and is cleared once a step becomes
    // ready.
    if (runner.waitingSince < 0) runner.waitingSince = pc::Now();
    if (pc::Now() - runner.waitingSince >= kPatience) {
      runner.failed = true;
      runner.error = "--do: step " + std::to_string(runner.next + 1) + " \"" + step.source +
                     "\": the control stayed hidden, disabled or behind another window";
      std::cerr << runner.error << std::endl;
      // Ends the application, and the failed flag keeps any call still queued from doing more.
      Application->Terminate();
      return;
    }
    // Tries the same step again after kRetry; `next` has not moved.
    Application->PostInput(RunNextStep, pc::Now() + kRetry);
    return;
  }
  runner.waitingSince = -1;
  // Advanced before Perform so that the queued call, even when it runs inside a loop that Perform
  // opens, takes the following step rather than this one.
  ++runner.next;
  // The next step is queued before this one runs, so that it runs inside a modal window
  // this one opens.
  const int64_t delay = step.kind == ScriptStep::Wait ? step.ms * 1000 : 0;
  Application->PostInput(RunNextStep, pc::Now() + delay);
  Perform(step);
}

}  // namespace

// The loop runs while start <= size so that the piece after the last ';' is read too. "click
// a;;close;" yields two steps, and blank pieces are skipped. On an error, `steps` still holds the
// steps parsed before the bad one.
bool ParseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
  steps.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string source = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (source.empty()) continue;
    ScriptStep step;
    if (!ParseStep(source, step, error)) return false;
    steps.push_back(step);
  }
  // Reached for an empty or all-blank text.
  if (steps.empty()) {
    error = "no steps";
    return false;
  }
  return true;
}

// One list for the whole program, created on first use.
std::vector<ScriptStep>& CommandLineScript() {
  static std::vector<ScriptStep> steps;
  return steps;
}

// Only click and type names are checked, and only against the controls that exist now. A control
// that an earlier step would create later fails here.
bool StartScript(const std::vector<ScriptStep>& steps, std::string& error) {
  for (const ScriptStep& step : steps) {
    if (step.kind != ScriptStep::Click && step.kind != ScriptStep::Type) continue;
    TControl* control = FindControl(step.name);
    if (!control) {
      error = "\"" + step.source + "\": no control is named " + step.name;
      return false;
    }
    if (step.kind == ScriptStep::Type && !dynamic_cast<TEdit*>(control)) {
      error = "\"" + step.source + "\": " + step.name + " is no edit or combo box";
      return false;
    }
  }
  Runner& runner = TheRunner();
  // Replacing the whole runner clears a previous run's failure, error, position and wait.
  runner = Runner{};
  runner.steps = steps;
  // The first step runs from the message loop, not from here.
  Application->PostInput(RunNextStep, pc::Now());
  return true;
}

bool ScriptFailed() {
  return TheRunner().failed;
}
const std::string& ScriptError() {
  return TheRunner().error;
}

}  // namespace vcl
