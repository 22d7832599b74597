// Event semantics of the forms, driven headless by the simulated user.
#include "demo_form.h"

using vcl::user::Click;
using vcl::user::PressKey;
using vcl::user::Type;

namespace {

TShiftState Shifted() {
  return TShiftState() << ssShift;
}

class FormEvents : public Desktop {
 protected:
  FormEvents() {
    form = Create<TDemoForm>();
    form->Show();
    form->log.clear();
  }
  TDemoForm* form;
};

TEST_F(FormEvents, CreateRunsOnceTheFormIsWholeAndBecomesTheMainForm) {
  TDemoForm* fresh = new TDemoForm(Application);
  EXPECT_TRUE(fresh->log.empty());
  fresh->AfterConstruction();
  EXPECT_EQ(fresh->log, std::vector<std::string>{"create"});
  EXPECT_EQ(Application->MainForm, form);
}

// The change event runs for typed text and for assigned text alike, but only when the text
// really changes; the combo box tells only of the user's changes.
TEST_F(FormEvents, ChangeEventsForTypedAndAssignedText) {
  form->edFreq->Text = "6";
  form->edFreq->Text = "6";
  vcl::user::Focus(form->btClose);
  vcl::user::Focus(form->edFreq);  // selects the whole text, so typing replaces it
  Type("63");
  PressKey(VK_BACK);
  form->cbBand->Text = "X";
  form->cbBand->ItemIndex = 1;
  vcl::user::Pick(form->cbBand, 0);
  Type("V");
  EXPECT_EQ(form->log,
            (std::vector<std::string>{"change 6", "exit edFreq", "exit btClose", "change 6",
                                      "change 63", "change 6", "exit edFreq", "band I", "band V"}));
  EXPECT_EQ(form->cbBand->ItemIndex, -1);
}

TEST_F(FormEvents, EditLimitsTypingButNotAssignmentAndIgnoresReadOnly) {
  form->edFreq->MaxLength = 1;
  vcl::user::Focus(form->edFreq);
  Type("12");
  EXPECT_EQ(form->edFreq->Text, "1");
  EXPECT_EQ(win32::BeepCount(), 1);
  form->edFreq->Text = "123";
  EXPECT_EQ(form->edFreq->Text, "123");
  form->edFreq->ReadOnly = true;
  Type("4");
  EXPECT_EQ(form->edFreq->Text, "123");
}

// Exit runs when the focus leaves: by Tab, or by a click on a control that takes the
// focus. A speed button takes no focus.
TEST_F(FormEvents, ExitEventsOnFocusLoss) {
  vcl::user::Focus(form->edFreq);
  Click(form->sbUp);
  EXPECT_EQ(form->ActiveControl, form->edFreq);
  vcl::user::Tab();
  EXPECT_EQ(form->ActiveControl, form->cbFine);
  vcl::user::Focus(form->btClose);
  Click(form->cbFine);
  EXPECT_EQ(form->log,
            (std::vector<std::string>{"sbUp", "exit edFreq", "exit btClose", "fine on"}));
}

TEST_F(FormEvents, TabFollowsTabOrderAcrossGroupsAndStopsOnlyAtTheCheckedRadioButton) {
  std::vector<std::string> order;
  vcl::user::Focus(form->edFreq);
  for (int i = 0; i < 6; ++i) {
    order.push_back(form->ActiveControl.get()->Name);
    vcl::user::Tab();
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"edFreq", "cbFine", "btSet", "btClose", "rbCCIR", "cbBand"}));
  vcl::user::Tab(true);
  vcl::user::Tab(true);
  EXPECT_EQ(form->ActiveControl, form->rbCCIR);
}

// With key preview the form sees keys first and may consume them: arrows then never move
// the caret; Shift comes along. Other keys reach the control.
TEST_F(FormEvents, KeyPreviewConsumesArrowKeys) {
  form->edFreq->Text = "631";
  vcl::user::Focus(form->edFreq);
  form->edFreq->SelStart = 1;
  form->edFreq->SelLength = 0;
  form->log.clear();
  PressKey(VK_RIGHT);
  PressKey(VK_LEFT, Shifted());
  EXPECT_EQ(form->edFreq->SelStart, 1);
  PressKey(VK_END);
  EXPECT_EQ(form->edFreq->SelStart, 3);
  form->KeyPreview = false;
  PressKey(VK_LEFT);
  EXPECT_EQ(form->edFreq->SelStart, 2);
  EXPECT_EQ(form->log, (std::vector<std::string>{"step up", "step down 8"}));
}

TEST_F(FormEvents, ShiftHeldDuringAClickIsSeenByGetKeyState) {
  Click(form->sbUp, Shifted());
  Click(form->sbUp);
  EXPECT_EQ(form->log, (std::vector<std::string>{"sbUp shift", "sbUp"}));
}

// Enter presses the focused push button, else the default button while it is enabled;
// Escape does nothing without a cancel button.
TEST_F(FormEvents, EnterPressesTheDefaultButton) {
  vcl::user::Focus(form->edFreq);
  PressKey(VK_RETURN);
  EXPECT_EQ(form->ModalResult, mrOk);
  form->ModalResult = mrNone;
  PressKey(VK_ESCAPE);
  form->btSet->Enabled = false;
  PressKey(VK_RETURN);
  EXPECT_EQ(form->ModalResult, mrNone);
  vcl::user::Focus(form->btClose);
  PressKey(VK_RETURN);
  EXPECT_EQ(form->ModalResult, mrCancel);
  EXPECT_EQ(form->log, (std::vector<std::string>{"set result 1", "exit edFreq"}));
}

TEST_F(FormEvents, DisabledAndHiddenControlsRefuseInput) {
  form->cbFine->Enabled = false;
  EXPECT_FALSE(Click(form->cbFine));
  form->GroupBox1->Visible = false;
  EXPECT_FALSE(Click(form->sbUp));
  EXPECT_FALSE(vcl::user::Focus(form->edFreq));
  EXPECT_TRUE(form->log.empty());
}

TEST_F(FormEvents, RadioButtonsCheckOneAtATimeAndClickWhenTheProgramChecksThem) {
  form->rbOIRT->Checked = true;
  EXPECT_FALSE(form->rbCCIR->Checked);
  Click(form->rbOIRT);  // already checked: nothing
  Click(form->rbCCIR);
  EXPECT_FALSE(form->rbOIRT->Checked);
  EXPECT_EQ(form->log, (std::vector<std::string>{"radio OIRT", "exit edFreq", "radio CCIR"}));
}

TEST_F(FormEvents, MouseDownReportsThePointerAndTheBarKeepsItsRange) {
  vcl::user::MouseDown(form->pbTune, 99, 4, mbRight);
  form->pbTune->Max = 60;
  form->pbTune->Position = 75;
  EXPECT_EQ(form->pbTune->Position, 60);
  form->pbTune->Max = 10;
  EXPECT_EQ(form->pbTune->Position, 10);
  EXPECT_EQ(form->log, std::vector<std::string>{"bar 99,4"});
}

TEST_F(FormEvents, UpDownStepsTheNumberInItsEditWithinItsRange) {
  TUpDown* ud = form->Make<TUpDown>("udChannel", form, 132, 16, 17, 21);
  ud->Min = 1;
  ud->Max = 9;
  ud->Associate = form->edFreq;
  ud->Position = 8;
  EXPECT_EQ(form->edFreq->Text, "8");
  vcl::user::Step(ud, true);
  vcl::user::Step(ud, true);
  EXPECT_EQ(form->edFreq->Text, "9");
  form->edFreq->SelectAll();
  Type("3");
  vcl::user::Step(ud, false);
  EXPECT_EQ(form->edFreq->Text, "2");
}

// ---- Messages, timers, loops ---------------------------------------------------------

TEST_F(FormEvents, PostedUserMessagesReachTheFormsHandler) {
  ASSERT_TRUE(PostMessage(form->Handle, WM_DEMO_REPORT, 0, 42));
  ASSERT_TRUE(PostMessage(form->Handle, WM_DEMO_REPORT, 0, 43));
  EXPECT_TRUE(form->reports.empty());
  Application->ProcessMessages();
  EXPECT_EQ(form->reports, (std::vector<int>{42, 43}));
  EXPECT_EQ(form->Perform(WM_DEMO_REPORT, 0, 44), 1);
}

// Timers tick on the machine's clock, every interval after being enabled; changing the
// interval starts it afresh.
TEST_F(FormEvents, TimersTickOnTheEmulatedClock) {
  form->tmTick->Enabled = true;
  RunUntil(250'000);
  form->tmTick->Interval = 300;
  RunUntil(1'000'000);
  form->tmTick->Enabled = false;
  RunUntil(2'000'000);
  EXPECT_EQ(form->log, (std::vector<std::string>{"tick 100", "tick 200", "tick 550", "tick 850"}));
}

// An idle handler that is never done runs again and again while time moves on; messages
// and timers still come first.
TEST_F(FormEvents, IdleHandlerThatNeverWaitsKeepsTimeMoving) {
  int idle_calls = 0;
  Application->OnIdle = [&](TObject*, bool& Done) {
    ++idle_calls;
    Done = false;
  };
  form->tmTick->Enabled = true;
  while (pc::Now() < 150'000) Application->HandleMessage();
  EXPECT_GT(idle_calls, 1000);
  EXPECT_EQ(form->log, std::vector<std::string>{"tick 100"});
}

// ShowModal runs its own loop until a button or Close sets ModalResult; the main form's
// timers and messages are served meanwhile, its controls take no input.
TEST_F(FormEvents, ModalDialogReturnsItsResult) {
  struct Case {
    std::function<void(TDemoForm*)> act;
    int result;
  };
  const Case cases[] = {
      {[](TDemoForm* d) { Click(d->btSet); }, mrOk},
      {[](TDemoForm* d) { Click(d->btClose); }, mrCancel},
      {[](TDemoForm* d) { vcl::user::Close(d); }, mrCancel},
      {[](TDemoForm* d) {
         vcl::user::Focus(d->edFreq);
         PressKey(VK_RETURN);
       },
       mrOk},
  };
  TDemoForm* dialog = Create<TDemoForm>();
  for (const Case& c : cases) {
    vcl::user::Later([&] {
      EXPECT_FALSE(Click(form->cbFine)) << "the main form is blocked";
      c.act(dialog);
    });
    EXPECT_EQ(dialog->ShowModal(), c.result);
    EXPECT_FALSE(dialog->Visible);
  }
  EXPECT_TRUE(form->log.empty());
}

// A handler that waits in a loop of its own (ProcessMessages until a deadline) inside a
// modal dialog: the main form's timer and posted reports keep coming, and input to the
// dialog reaches it during the wait.
TEST_F(FormEvents, NestedMessageLoopsKeepServingEverything) {
  TDemoForm* dialog = Create<TDemoForm>();
  dialog->log.clear();
  form->tmTick->Enabled = true;
  bool stopped = false;
  dialog->sbUp->OnClick = [&](TObject*) {
    const int64_t deadline = pc::Now() + 300'000;
    PostMessage(form->Handle, WM_DEMO_REPORT, 0, 7);
    while (pc::Now() < deadline && !stopped) Application->ProcessMessages();
    dialog->Log("wait over at " + std::to_string(pc::Now() / 1000));
  };
  dialog->btClose->OnExit = [&](TObject*) { stopped = true; };
  vcl::user::Later([&] {
    vcl::user::Focus(dialog->btClose);
    Click(dialog->sbUp);
  });
  vcl::user::Later([&] { vcl::user::Tab(); }, 120'000);
  vcl::user::Later([&] { Click(dialog->btSet); }, 130'000);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(form->reports, std::vector<int>{7});
  EXPECT_EQ(dialog->log,
            (std::vector<std::string>{"exit edFreq", "wait over at 120", "set result 1"}));
  EXPECT_EQ(form->log, std::vector<std::string>{"tick 100"});
}

}  // namespace
