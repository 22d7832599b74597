// Scripted input (--do): what the steps mean, and how they run as a person's input from
// the message loop, into modal windows, waiting for controls that are not ready yet.
#include "demo_form.h"
#include "vcl/forms/script.h"

namespace {

using vcl::ScriptStep;

// What a parsed step says, in short: "click sbUp", "key 27+shift", "wait 500".
std::string Summary(const ScriptStep& s) {
  switch (s.kind) {
    case ScriptStep::Click:
      return "click " + s.name;
    case ScriptStep::Type:
      return "type " + s.name + " [" + s.text + "]";
    case ScriptStep::Key:
      return "key " + std::to_string(s.key) + (s.shift.Contains(ssShift) ? "+shift" : "") +
             (s.shift.Contains(ssCtrl) ? "+ctrl" : "");
    case ScriptStep::Wait:
      return "wait " + std::to_string(s.ms);
    case ScriptStep::Close:
      return "close";
  }
  return "?";
}

TEST(Script, ParsesEachActionAndRefusesMistakesWithTheirReason) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(vcl::ParseScript(
      " click sbTuner;type edFreq  631,25 x ;KEY Shift+Right; key ctrl+a;key enter;"
      " wait 40000; type edFreq; close; ",
      steps, error))
      << error;
  std::vector<std::string> summaries;
  for (const ScriptStep& s : steps) summaries.push_back(Summary(s));
  EXPECT_EQ(summaries, (std::vector<std::string>{"click sbTuner", "type edFreq [631,25 x]",
                                                 "key 39+shift", "key 65+ctrl", "key 13",
                                                 "wait 40000", "type edFreq []", "close"}));

  const std::pair<const char*, const char*> mistakes[] = {
      {"jump sbTuner", "\"jump sbTuner\": unknown action \"jump\""},
      {"click", "\"click\": click needs the name of a control"},
      {"click sbTuner btSet", "click takes only the name"},
      {"key", "not a key"},
      {"key shift+f13", "not a key"},
      {"key hyper+a", "not a key"},
      {"wait 1.5", "whole number"},
      {"wait -1", "whole number"},
      {"close now", "close takes nothing more"},
      {" ; ;", "no steps"},
  };
  for (const auto& [text, reason] : mistakes) {
    EXPECT_FALSE(vcl::ParseScript(text, steps, error)) << text;
    EXPECT_NE(error.find(reason), std::string::npos) << text << " -> " << error;
  }
}

class Scripted : public Desktop {
 protected:
  Scripted() {
    form = Create<TDemoForm>();
    dialog = Create<TDemoForm>();
    dialog->Caption = "Dialog";
    form->Show();
    form->log.clear();
    dialog->log.clear();
  }

  // Starts the script and runs the loop until the clock reaches `micros`.
  void Run(const std::string& script, int64_t micros) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(vcl::ParseScript(script, steps, error)) << error;
    ASSERT_TRUE(vcl::StartScript(steps, error)) << error;
    RunUntil(micros);
  }

  TDemoForm* form;
  TDemoForm* dialog;
};

// Typing replaces the text a key at a time; keys go through the key preview; the steps
// after one that opens a modal window act on that window, whose controls come first
// where both forms have the name; a wait lets the machine's time pass.
TEST_F(Scripted, StepsActAsAPersonAndFollowIntoModalWindows) {
  form->edFreq->Text = "49.75";
  form->log.clear();
  form->sbUp->OnClick = [&](TObject*) {
    form->Log("dialog " + std::to_string(dialog->ShowModal()));
  };
  int64_t setAt = -1;
  dialog->btSet->OnClick = [&](TObject*) { setAt = pc::Now(); };
  Run("type edFreq 63; key shift+right; click sbUp; type edFreq 7; wait 300; click btSet;"
      " click cbFine",
      1'000'000);
  EXPECT_EQ(form->log, (std::vector<std::string>{"change 6", "change 63", "step up 8", "dialog 1",
                                                 "exit edFreq", "fine on"}));
  EXPECT_EQ(dialog->log, (std::vector<std::string>{"change 7", "exit edFreq"}));
  // Each turn of the loop takes a little of the machine's time.
  EXPECT_GE(setAt, 300'000);
  EXPECT_LT(setAt, 301'000);
  EXPECT_FALSE(vcl::ScriptFailed());
}

// A control that is disabled, hidden or behind a modal window is waited for, as a person
// waits for a button to come up; a wait does not hold back other input meanwhile.
TEST_F(Scripted, StepsWaitForTheirControlAndOtherInputGoesOn) {
  form->btSet->Enabled = false;
  vcl::user::Later([&] { form->btSet->Enabled = true; }, 2'000'000);
  vcl::user::Later([&] { vcl::user::Click(form->sbUp); }, 100'000);
  form->btSet->OnClick = [&](TObject*) {
    form->Log("set at " + std::to_string(pc::Now() / 50'000));
  };
  Run("wait 500; click btSet; click cbFine", 3'000'000);
  // The button is clicked at the first look after it came up (looks are 50 ms apart).
  EXPECT_EQ(form->log, (std::vector<std::string>{"sbUp", "exit edFreq", "set at 40", "fine on"}));
  EXPECT_FALSE(vcl::ScriptFailed());
}

// A control that never becomes reachable ends the script, after a while, and the
// application with it.
TEST_F(Scripted, AControlThatNeverComesEndsTheRun) {
  form->sbUp->Visible = false;
  Run("click cbFine; click sbUp; click btSet", 11'000'000);
  EXPECT_TRUE(vcl::ScriptFailed());
  EXPECT_NE(vcl::ScriptError().find("step 2 \"click sbUp\""), std::string::npos)
      << vcl::ScriptError();
  EXPECT_TRUE(Application->Terminated);
  EXPECT_EQ(form->log, (std::vector<std::string>{"exit edFreq", "fine on"}));
}

// Names are checked before anything runs.
TEST_F(Scripted, UnknownNamesAreRefusedBeforeTheFirstStep) {
  const std::pair<const char*, const char*> cases[] = {
      {"click cbFine; click sbTuner", "\"click sbTuner\": no control is named sbTuner"},
      {"type sbUp 5", "\"type sbUp 5\": sbUp is no edit or combo box"},
  };
  for (const auto& [script, reason] : cases) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(vcl::ParseScript(script, steps, error));
    EXPECT_FALSE(vcl::StartScript(steps, error)) << script;
    EXPECT_EQ(error, reason);
  }
  RunUntil(100'000);
  EXPECT_TRUE(form->log.empty());
}

}  // namespace
