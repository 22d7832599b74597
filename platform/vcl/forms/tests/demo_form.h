// A small form with one of each component the programs use, its handlers writing what
// happened into a log, and a desktop fixture: a fresh machine and application per test,
// headless, its output captured.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vcl.h>

#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"
#include "vcl/forms/display.h"
#include "vcl/forms/user.h"
#include "win32/window.h"

// Message number for the form's own report message; the message map below routes it to
// WMDemoReport, which stores its LParam.
#define WM_DEMO_REPORT (WM_USER + 3)

class TDemoForm : public TForm {
 public:
  TPanel* paVideo;
  TPanel* paHeader;
  TLabel* laSignal;
  TGroupBox* GroupBox1;
  TEdit* edFreq;
  TSpeedButton* sbUp;
  TButton* btSet;
  TButton* btClose;
  TCheckBox* cbFine;
  TRadioButton* rbCCIR;
  TRadioButton* rbOIRT;
  TComboBox* cbBand;
  TProgressBar* pbTune;
  TTimer* tmTick;

  // Each handler appends one entry here, so the tests can compare the exact order of events.
  std::vector<std::string> log;
  // LParam values of each WM_DEMO_REPORT handled, in the order they arrived.
  std::vector<int> reports;

  explicit TDemoForm(TComponent* Owner) : TForm(Owner) {
    Caption = "Demo";
    ClientWidth = 261;
    ClientHeight = 120;
    BorderStyle = bsDialog;
    // With key preview on, FormKeyDown sees each key before the focused control, and it can
    // consume the key by zeroing it.
    KeyPreview = true;
    OnCreate = Closure(this, &TDemoForm::FormCreate);
    OnKeyDown = Closure(this, &TDemoForm::FormKeyDown);

    paVideo = Make<TPanel>("paVideo", this, 8, 8, 22, 8);
    paVideo->Color = clGray;
    paHeader = Make<TPanel>("paHeader", this, 40, 4, 120, 20);
    paHeader->Color = clWhite;
    paHeader->BevelOuter = bvLowered;
    paHeader->Font->Charset = EASTEUROPE_CHARSET;
    laSignal = Make<TLabel>("laSignal", this, 170, 8, 40, 13);
    GroupBox1 = Make<TGroupBox>("GroupBox1", this, 5, 30, 150, 80);
    GroupBox1->Caption = "Manually";
    // The group box is edFreq's parent, so its bounds are relative to the group box and it goes
    // hidden along with it.
    edFreq = Make<TEdit>("edFreq", GroupBox1, 13, 16, 57, 21);
    edFreq->OnChange = Closure(this, &TDemoForm::edFreqChange);
    edFreq->OnExit = Closure(this, &TDemoForm::edFreqExit);
    sbUp = Make<TSpeedButton>("sbUp", GroupBox1, 80, 16, 25, 25);
    sbUp->Caption = ">";
    sbUp->OnClick = Closure(this, &TDemoForm::sbUpClick);
    cbFine = Make<TCheckBox>("cbFine", GroupBox1, 13, 50, 57, 17);
    cbFine->Caption = "Fine";
    cbFine->OnClick = Closure(this, &TDemoForm::cbFineClick);
    btSet = Make<TButton>("btSet", this, 170, 30, 75, 25);
    btSet->Caption = "OK";
    btSet->Default = true;
    btSet->ModalResult = mrOk;
    btSet->OnClick = Closure(this, &TDemoForm::btSetClick);
    btClose = Make<TButton>("btClose", this, 170, 60, 75, 25);
    btClose->Caption = "Cancel";
    btClose->ModalResult = mrCancel;
    btClose->OnExit = Closure(this, &TDemoForm::btCloseExit);
    rbCCIR = Make<TRadioButton>("rbCCIR", this, 170, 90, 40, 17);
    rbCCIR->Caption = "CCIR";
    rbCCIR->Checked = true;
    rbCCIR->OnClick = Closure(this, &TDemoForm::rbClick);
    rbOIRT = Make<TRadioButton>("rbOIRT", this, 215, 90, 40, 17);
    rbOIRT->Caption = "OIRT";
    rbOIRT->OnClick = Closure(this, &TDemoForm::rbClick);
    cbBand = Make<TComboBox>("cbBand", this, 5, 112, 65, 21);
    cbBand->Items->Add("I");
    cbBand->Items->Add("III");
    cbBand->OnChange = Closure(this, &TDemoForm::cbBandChange);
    pbTune = Make<TProgressBar>("pbTune", this, 80, 112, 100, 9);
    pbTune->OnMouseDown = Closure(this, &TDemoForm::pbTuneMouseDown);
    // A timer has no parent or bounds, so it is created directly rather than through Make; it
    // stays off until a test enables it.
    tmTick = new TTimer(this);
    tmTick->Enabled = false;
    tmTick->Interval = 100;
    tmTick->OnTimer = Closure(this, &TDemoForm::tmTickTimer);
  }

  // Every component is owned by the form, which frees it, while the parent decides where it is
  // placed: sbUp at 80,16 sits inside GroupBox1, not the form.
  template <class T>
  T* Make(const char* name, TWinControl* parent, int left, int top, int width, int height) {
    T* c = new T(this);
    c->Name = name;
    c->Parent = parent;
    c->SetBounds(left, top, width, height);
    return c;
  }

  void Log(const std::string& what) { log.push_back(what); }

  void __fastcall FormCreate(TObject*) { Log("create"); }
  void __fastcall FormKeyDown(TObject*, WORD& Key, TShiftState Shift) {
    // Only the arrows are logged and then consumed by setting Key to 0, so the edit's caret never
    // moves; for example, Shift+Left logs "step down 8".
    if (Key == VK_LEFT || Key == VK_RIGHT) {
      Log(std::string(Key == VK_LEFT ? "step down" : "step up") +
          (Shift.Contains(ssShift) ? " 8" : ""));
      Key = 0;
    }
  }
  void __fastcall edFreqChange(TObject*) { Log("change " + edFreq->Text.get()); }
  void __fastcall edFreqExit(TObject*) { Log("exit edFreq"); }
  void __fastcall btCloseExit(TObject*) { Log("exit btClose"); }
  // GetKeyState reads the Shift state at the moment of the click; its result is negative while the
  // key is held.
  void __fastcall sbUpClick(TObject*) { Log(GetKeyState(VK_SHIFT) < 0 ? "sbUp shift" : "sbUp"); }
  void __fastcall cbFineClick(TObject*) { Log(cbFine->Checked ? "fine on" : "fine off"); }
  // Logs the form's ModalResult as a number, so mrOk appears as "set result 1".
  void __fastcall btSetClick(TObject*) { Log("set result " + std::to_string(ModalResult)); }
  void __fastcall rbClick(TObject* Sender) {
    Log("radio " + static_cast<TControl*>(Sender)->Caption);
  }
  void __fastcall cbBandChange(TObject*) { Log("band " + cbBand->Text.get()); }
  void __fastcall pbTuneMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    Log("bar " + std::to_string(X) + "," + std::to_string(Y));
  }
  // pc::Now() counts microseconds, so a tick at 100000 logs "tick 100".
  void __fastcall tmTickTimer(TObject*) { Log("tick " + std::to_string(pc::Now() / 1000)); }
  void WMDemoReport(TMessage& Message) {
    reports.push_back(static_cast<int>(Message.LParam));
    // A result of 1 goes back to the sender, so Perform of this message returns 1.
    Message.Result = 1;
  }

  BEGIN_MESSAGE_MAP
  VCL_MESSAGE_HANDLER(WM_DEMO_REPORT, TMessage, WMDemoReport)
  END_MESSAGE_MAP(TForm)
};

class Desktop : public ::testing::Test {
 protected:
  Desktop() {
    // Members are built before this body runs, so out exists here; the fresh Application means no
    // forms carry over from an earlier test.
    vcl::UseHeadless(out);
    delete Application;
    Application = new TApplication;
  }
  ~Desktop() override {
    // The destructor body runs before out is destroyed, so output is sent to Discard first; the
    // message box handler is reset to its default.
    delete Application;
    Application = new TApplication;
    vcl::SetMessageBoxHandler({});
    vcl::UseHeadless(Discard());
  }

  static std::ostream& Discard() {
    static std::ostringstream sink;
    // The static sink is emptied on each call so it does not grow across tests.
    sink.str("");
    return sink;
  }

  template <class T>
  T* Create() {
    T* form = nullptr;
    // CreateForm builds the form and stores it in form; the first form created becomes
    // Application's MainForm.
    Application->CreateForm(__classid(T), &form);
    return form;
  }

  // Lets the message loop run until the machine's clock reaches `micros`.
  static void RunUntil(int64_t micros) {
    Application->PostInput([] {}, micros);  // wakes the loop then
    while (pc::Now() < micros) Application->HandleMessage();
  }

  pc::testing::BareMachine vm;
  std::ostringstream out;
};
