#include "tune.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include <SysUtils.hpp>

#include "threadmessages.h"
#include "tuning.h"
#include "vornakth.h"

TTunerForm* TunerForm;

namespace {

// After each search step: three signal polls of the main window, the first of which may
// still see the count of the frequency before.
constexpr int kSearchWaitMs = 300;

template <class T>
T* Place(TForm* form, const char* name, TWinControl* parent, int left, int top, int width,
         int height) {
  T* control = new T(form);
  control->Name = name;
  control->Parent = parent;
  control->SetBounds(left, top, width, height);
  return control;
}

int64_t Milliseconds(TDateTime t) {
  return std::llround(t.Val * 86400000.0);
}

void PostTune(int32_t khz) {
  if (CaptureThread)
    PostThreadMessageA(CaptureThread->ThreadID, WM_TUNE, 0, static_cast<LPARAM>(khz));
}

// 8 MHz while Shift is held at the moment of the step, as the hint says.
double StepSize() {
  return GetKeyState(VK_SHIFT) < 0 ? kShiftStep : kFineStep;
}

}  // namespace

__fastcall TTunerForm::TTunerForm(TComponent* Owner) : TForm(Owner) {
  Name = "TunerForm";
  Caption = "Tune";
  BorderStyle = bsDialog;
  BorderIcons >> biSystemMenu >> biMinimize >> biMaximize;
  ClientWidth = 261;
  ClientHeight = 232;
  Font->Name = "MS Sans Serif";
  Font->Height = -11;
  KeyPreview = true;
  OnCreate = Closure(this, &TTunerForm::FormCreate);
  OnDestroy = Closure(this, &TTunerForm::FormDestroy);
  OnKeyDown = Closure(this, &TTunerForm::FormKeyDown);

  // The design's texts of edFreq, stFreq and the combo boxes are placeholders.
  GroupBox3 = Place<TGroupBox>(this, "GroupBox3", this, 5, 8, 148, 81);
  GroupBox3->Caption = "Manually";
  edFreq = Place<TEdit>(this, "edFreq", GroupBox3, 13, 16, 57, 21);
  edFreq->Text = "edFreq";
  edFreq->OnChange = Closure(this, &TTunerForm::edFreqChange);
  sbDown = Place<TSpeedButton>(this, "sbDown", GroupBox3, 80, 16, 25, 25);
  sbDown->Caption = "<";
  sbDown->OnClick = Closure(this, &TTunerForm::sbDownClick);
  sbUp = Place<TSpeedButton>(this, "sbUp", GroupBox3, 112, 16, 25, 25);
  sbUp->Caption = ">";
  sbUp->OnClick = Closure(this, &TTunerForm::sbUpClick);
  for (TSpeedButton* step : {sbDown, sbUp}) {
    step->Hint = "&Shift = Step 8Mhz";
    step->ShowHint = true;
  }
  stFreq = Place<TStaticText>(this, "stFreq", GroupBox3, 16, 52, 33, 17);
  stFreq->Caption = "stFreq";

  GroupBox4 = Place<TGroupBox>(this, "GroupBox4", this, 160, 8, 97, 81);
  btSet = Place<TButton>(this, "btSet", GroupBox4, 14, 16, 75, 25);
  btSet->Caption = "OK";
  btSet->Default = true;
  btSet->ModalResult = mrOk;
  btSet->OnClick = Closure(this, &TTunerForm::btSetClick);
  btClose = Place<TButton>(this, "btClose", GroupBox4, 14, 48, 75, 25);
  btClose->Caption = "Cancel";
  btClose->ModalResult = mrCancel;

  GroupBox2 = Place<TGroupBox>(this, "GroupBox2", this, 5, 90, 251, 72);
  GroupBox2->Caption = "Channels";
  Label1 = Place<TLabel>(this, "Label1", GroupBox2, 15, 19, 25, 13);
  Label1->Caption = "Band";
  Label2 = Place<TLabel>(this, "Label2", GroupBox2, 96, 19, 39, 13);
  Label2->Caption = "Channel";
  rbCCIR = Place<TRadioButton>(this, "rbCCIR", GroupBox2, 176, 19, 55, 17);
  rbCCIR->Caption = "CCIR";
  rbCCIR->Checked = true;
  rbCCIR->OnClick = Closure(this, &TTunerForm::rbCCIRClick);
  rbOIRT = Place<TRadioButton>(this, "rbOIRT", GroupBox2, 177, 40, 57, 17);
  rbOIRT->Caption = "OIRT";
  rbOIRT->OnClick = Closure(this, &TTunerForm::rbOIRTClick);
  cbBand = Place<TComboBox>(this, "cbBand", GroupBox2, 11, 36, 65, 21);
  cbBand->Text = "cbBand";
  cbBand->OnChange = Closure(this, &TTunerForm::cbBandChange);
  cbChannel = Place<TComboBox>(this, "cbChannel", GroupBox2, 91, 36, 66, 21);
  cbChannel->Text = "cbChannel";
  cbChannel->OnChange = Closure(this, &TTunerForm::cbChannelChange);

  GroupBox1 = Place<TGroupBox>(this, "GroupBox1", this, 5, 163, 250, 65);
  GroupBox1->Caption = "Auto";
  pbTune = Place<TProgressBar>(this, "pbTune", GroupBox1, 8, 16, 225, 9);
  pbTune->OnMouseDown = Closure(this, &TTunerForm::pbTuneMouseDown);
  btAutoDown = Place<TButton>(this, "btAutoDown", GroupBox1, 8, 32, 53, 25);
  btAutoDown->Caption = "< Auto";
  btAutoDown->OnClick = Closure(this, &TTunerForm::btAutoDownClick);
  btAutoDown->OnExit = Closure(this, &TTunerForm::btAutoDownExit);
  cbFine = Place<TCheckBox>(this, "cbFine", GroupBox1, 92, 34, 57, 17);
  cbFine->Caption = "Fine";
  btAutoUp = Place<TButton>(this, "btAutoUp", GroupBox1, 180, 32, 53, 25);
  btAutoUp->Caption = "Auto >";
  btAutoUp->OnClick = Closure(this, &TTunerForm::btAutoUpClick);
  btAutoUp->OnExit = Closure(this, &TTunerForm::btAutoUpExit);

  // Tab goes group by group: Auto, Channels, Manually, then OK and Cancel.
  GroupBox1->TabOrder = 0;
  GroupBox2->TabOrder = 1;
  GroupBox3->TabOrder = 2;
  GroupBox4->TabOrder = 3;
  cbFine->TabOrder = 0;
  btAutoDown->TabOrder = 1;
  btAutoUp->TabOrder = 2;
  pbTune->TabOrder = 3;
}

void __fastcall TTunerForm::FormCreate(TObject*) {
  FIniFile = new TIniFile(ChangeFileExt(Application->ExeName, ".ini"));
  stFreq->Caption = "";
  // Until the table is read the dialog is as it stays without one.
  ShowPlan();
  ShowChannel();
  // A table that cannot be read ends the creation here, and the error is shown.
  FChannels = new TChannels(ExtractFilePath(Application->ExeName) + "channels.dta");
  FChannels->SetOirt(FIniFile->ReadInteger("VARS", "OIRT", 0) == 1);
  if (FChannels->FOirt)
    rbOIRT->Checked = true;  // its click applies the plan
  else
    SwitchPlan(false);
  std::unique_ptr<TMyStringList> bands(FChannels->BandList());
  cbBand->Items->Clear();
  for (int i = 0; i < bands->Count; ++i) cbBand->Items->Add(bands->Strings[i]);
  cbBand->ItemIndex = 0;
  FillChannelCombo();
  ShowChannel();
}

void __fastcall TTunerForm::FormDestroy(TObject*) {
  delete FChannels;
  FChannels = nullptr;
  delete FIniFile;
  FIniFile = nullptr;
}

bool TTunerForm::HasChannels() const {
  return FChannels && FChannels->Count() > 0;
}

// ---- The frequency ------------------------------------------------------------------

void __fastcall TTunerForm::edFreqChange(TObject*) {
  Extended mhz = 0;
  int32_t khz = 0;
  if (!ReadTypedFrequency(edFreq->Text, mhz, khz)) {
    ShowInvalid();
    return;
  }
  stFreq->Caption = "";
  btSet->Enabled = true;
  PostTune(khz);
  Frequency = static_cast<double>(mhz);
  if (FChannels) FChannels->SelectNearest(Frequency);
  ShowChannel();
}

void TTunerForm::SetFrequency(double X) {
  Frequency = X;
  btSet->Enabled = true;
  // A changed text runs edFreqChange, which reads back X rounded to 0.01 MHz and sends it.
  edFreq->Text = FormatFreq(Frequency);
  if (!Tune(Frequency)) {
    ShowInvalid();
    return;
  }
  if (FChannels) FChannels->SelectNearest(Frequency);
  ShowChannel();
}

bool TTunerForm::Tune(double mhz) {
  int32_t khz = 0;
  try {
    khz = FreqToKHz(mhz);
  } catch (const EMathError&) {
    return false;
  }
  PostTune(khz);
  return true;
}

void TTunerForm::ShowInvalid() {
  stFreq->Caption = "Input Invalid";
  btSet->Enabled = false;
}

void __fastcall TTunerForm::sbDownClick(TObject*) {
  SetFrequency(StepDown(Frequency, StepSize()));
}

void __fastcall TTunerForm::sbUpClick(TObject*) {
  SetFrequency(StepUp(Frequency, StepSize()));
}

void __fastcall TTunerForm::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  // The form sees keys first: the arrows step the frequency wherever the focus is.
  switch (Key) {
    case VK_RIGHT:
    case VK_UP:
      sbUpClick(this);
      Key = 0;
      break;
    case VK_LEFT:
    case VK_DOWN:
      sbDownClick(this);
      Key = 0;
      break;
    default:
      break;
  }
}

// ---- Channels -------------------------------------------------------------------------

void TTunerForm::ShowPlan() {
  const bool channels = HasChannels();
  cbBand->Enabled = channels;
  cbChannel->Enabled = channels;
  pbTune->Max = FChannels ? FChannels->Count() : 0;
}

void TTunerForm::ShowChannel() {
  if (!HasChannels()) {
    cbBand->Text = "";
    cbChannel->Text = "";
    pbTune->Position = 0;
    return;
  }
  cbBand->Text = FChannels->GetBand();
  cbChannel->ItemIndex = FChannels->FIndex;
  pbTune->Position = FChannels->FIndex;
}

void TTunerForm::FillChannelCombo() {
  std::unique_ptr<TMyStringList> names(FChannels->ChannelList());
  cbChannel->Items->Clear();
  for (int i = 0; i < names->Count; ++i) cbChannel->Items->Add(names->Strings[i]);
}

void TTunerForm::SwitchPlan(bool oirt) {
  if (!FChannels) return;
  FChannels->SetOirt(oirt);
  ShowPlan();
  FillChannelCombo();
  // The frequency stays: nothing is sent.
  FChannels->SelectNearest(Frequency);
  ShowChannel();
}

void __fastcall TTunerForm::rbCCIRClick(TObject*) {
  SwitchPlan(false);
}

void __fastcall TTunerForm::rbOIRTClick(TObject*) {
  SwitchPlan(true);
}

void __fastcall TTunerForm::cbBandChange(TObject*) {
  if (!HasChannels()) return;
  FChannels->SelectBand(cbBand->Text);
  ChannelChosen();
}

void __fastcall TTunerForm::cbChannelChange(TObject*) {
  if (!HasChannels()) return;
  FChannels->SelectChannel(cbChannel->Text);
  ChannelChosen();
}

void TTunerForm::ChannelChosen() {
  Frequency = static_cast<double>(FChannels->Frequency());
  // Sent through edFreqChange when the text changes.
  edFreq->Text = FormatFreq(Frequency);
  ShowChannel();
}

void __fastcall TTunerForm::pbTuneMouseDown(TObject*, TMouseButton, TShiftState, int X, int) {
  if (!HasChannels()) return;
  pbTune->Position = BarPositionAt(pbTune->Max, pbTune->Width, X);
  FChannels->SetIndex(pbTune->Position);
  SetFrequency(static_cast<double>(FChannels->Frequency()));
}

void __fastcall TTunerForm::btSetClick(TObject*) {
  // Without a table the plan was never read: writing the design's CCIR would replace the
  // stored choice.
  if (FChannels) FIniFile->WriteInteger("VARS", "OIRT", FChannels->FOirt ? 1 : 0);
}

// ---- Automatic search -----------------------------------------------------------------

void __fastcall TTunerForm::btAutoDownClick(TObject*) {
  FDirection = -1;
  AutoSearch();
}

void __fastcall TTunerForm::btAutoUpClick(TObject*) {
  FDirection = +1;
  AutoSearch();
}

// The focus leaving the button that started a search ends it after the current wait.
void __fastcall TTunerForm::btAutoDownExit(TObject*) {
  FDirection = 0;
}

void __fastcall TTunerForm::btAutoUpExit(TObject*) {
  FDirection = 0;
}

void TTunerForm::AutoSearch() {
  // VideoPresent comes from the main window's signal polls, which run during the waits.
  if (cbFine->Checked) {
    Extended low = 0, high = 0;
    FineSearchRange(FChannels, low, high);
    while (FineSearchGoesOn(FDirection, low, high, Frequency)) {
      SetFrequency(Frequency + FDirection * kFineStep);
      WaitMs(kSearchWaitMs);
      if (VideoPresent || Application->Terminated) break;
    }
  } else if (HasChannels()) {
    while (ChannelSearchGoesOn(FDirection, FChannels->FIndex, FChannels->Count())) {
      FChannels->SetIndex(FChannels->FIndex + FDirection);
      SetFrequency(static_cast<double>(FChannels->Frequency()));
      WaitMs(kSearchWaitMs);
      if (VideoPresent || Application->Terminated) break;
    }
  }
  FDirection = 0;
}

void TTunerForm::WaitMs(int N) {
  // Everything pending is handled meanwhile: the dialog's input, and the main window's
  // timers and signal reports. Between two looks the processor is given away for a
  // millisecond rather than asked again at once.
  const int64_t deadline = Milliseconds(Now()) + N;
  for (;;) {
    Application->ProcessMessages();
    if (Milliseconds(Now()) >= deadline || Application->Terminated) return;
    Sleep(1);
  }
}
