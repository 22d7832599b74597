// The main window's layout, start-up, indicators, tuning and shutdown. The page file
// writer's handlers are in pagewriter.cpp.
#include "ttxskimlomain.h"

#include <windows.h>

#include <memory>

#include <SysUtils.hpp>
#include <vornak.h>

#include "frequency.h"
#include "outputlock.h"
#include "pagefile.h"
#include "placecontrol.h"
#include "settingchecks.h"
#include "settings.h"
#include "tune.h"
#include "vornakth.h"
#include "windowrules.h"

TVornakMainForm* VornakMainForm = nullptr;

namespace {

// The quality bar ends this far before the percentage label.
constexpr int kBarGap = 5;
const char* const kCaption = "Teletext Skimlo";
// The exit status of a program that the configuration or another program keeps from
// starting; 1 to 5 are the card's open results.
constexpr int kStartRefused = 6;

TPanel* Indicator(TForm* form, const char* name, int left, int top) {
  TPanel* panel = Place<TPanel>(form, name, form, left, top, 22, 8);
  panel->Color = clGray;
  return panel;
}

TLabel* Text(TForm* form, const char* name, TWinControl* parent, int left, int top,
             const char* caption) {
  TLabel* label = Place<TLabel>(form, name, parent, left, top);
  label->Caption = caption;
  return label;
}

// A sunken white frame.
TPanel* Well(TForm* form, const char* name, int left, int top, int width, int height) {
  TPanel* panel = Place<TPanel>(form, name, form, left, top, width, height);
  panel->BevelOuter = bvLowered;
  panel->Color = clWhite;
  return panel;
}

TTimer* Timer(TForm* form, const char* name, int interval, TNotifyEvent onTimer) {
  TTimer* timer = new TTimer(form);
  timer->Name = name;
  timer->Enabled = false;
  timer->Interval = interval;
  timer->OnTimer = std::move(onTimer);
  return timer;
}

}  // namespace

__fastcall TVornakMainForm::TVornakMainForm(TComponent* Owner) : TForm(Owner) {
  Name = "VornakMainForm";
  Caption = kCaption;
  BorderStyle = bsSingle;
  BorderIcons >> biMaximize;
  ClientWidth = 364;
  ClientHeight = 82;
  Font->Name = "MS Sans Serif";
  Font->Size = 8;
  OnCreate = Closure(this, &TVornakMainForm::FormCreate);
  OnDestroy = Closure(this, &TVornakMainForm::FormDestroy);
  OnCloseQuery = Closure(this, &TVornakMainForm::FormCloseQuery);

  paVideo = Indicator(this, "paVideo", 11, 14);
  Label1 = Text(this, "Label1", this, 42, 11, "Video");
  paTTX = Indicator(this, "paTTX", 11, 38);
  Label2 = Text(this, "Label2", this, 42, 35, "TTX");
  paData = Indicator(this, "paData", 10, 61);
  Label3 = Text(this, "Label3", this, 42, 58, "Data");

  paHeader = Well(this, "paHeader", 94, 7, 195, 29);
  paHeader->Font->Charset = EASTEUROPE_CHARSET;
  paSignalBg = Well(this, "paSignalBg", 93, 45, 196, 28);
  paSignal = Place<TPanel>(this, "paSignal", paSignalBg, 7, 12, 41, 6);
  laSignal = Text(this, "laSignal", paSignalBg, 116, 8, "");

  stFreq = Place<TStaticText>(this, "stFreq", this, 300, 8);
  stMhz = Place<TStaticText>(this, "stMhz", this, 340, 8);
  stMhz->Caption = "MHz";
  sbTuner = Place<TSpeedButton>(this, "sbTuner", this, 304, 24, 49, 17);
  sbTuner->Caption = "&Tune";
  sbTuner->Enabled = false;
  sbTuner->OnClick = Closure(this, &TVornakMainForm::sbTunerClick);

  tmSignal = Timer(this, "tmSignal", 100, Closure(this, &TVornakMainForm::tmSignalTimer));
  tmStoreData = Timer(this, "tmStoreData", 500, Closure(this, &TVornakMainForm::tmStoreDataTimer));
  tmPageLife = Timer(this, "tmPageLife", 10000, Closure(this, &TVornakMainForm::tmPageLifeTimer));
  tmInit = Timer(this, "tmInit", 1000, Closure(this, &TVornakMainForm::tmInitTimer));
}

void __fastcall TVornakMainForm::FormCreate(TObject*) {
  AppDir = ExtractFilePath(Application->ExeName);
  IniName = ChangeFileExt(Application->ExeName, ".ini");
  Ini = new TIniFile(IniName);
  const int channel = Ini->ReadInteger("GENERAL", "CHANNEL", -1);
  PageLife = ReadPageLife(Ini);
  laSignal->Caption = "";
  paHeader->Caption = "";
  paSignal->Width = 0;
  // The place comes before the card is opened, so that a failed open, which still saves
  // the place at exit, writes back what it read.
  Left = Ini->ReadInteger("VARS", "LEFT", 20);
  Top = Ini->ReadInteger("VARS", "TOP", 20);
  WindowState = Ini->ReadInteger("VARS", "MINIMIZED", 0) == 1 ? wsMinimized : wsNormal;

  if (!TakeOutputFolder()) return;

  // Opens the card: reset and firmware download take a few seconds.
  CaptureThread = new tvornak(channel);
  if (CaptureThread->OpenResult != 0) {
    Application->MessageBox(OpenResultMessage(CaptureThread->OpenResult), "TTX Skimlo",
                            MB_OK | MB_ICONSTOP);
    // The program ends, and says by its status that the card did not open.
    ExitCode = CaptureThread->OpenResult;
    PostQuitMessage(0);
    return;
  }
  CaptureThread->Window = Handle;
  CaptureThread->Magazines = MagazineModeFromKey(Ini->ReadString("GENERAL", "MAGAZINES", ""));
  CaptureThread->Reception = ReceptionModeFromKey(Ini->ReadString("GENERAL", "RECEPTION", ""));
  PageText = PageTextModeFromKey(Ini->ReadString("GENERAL", "TEXT", ""));

  tmStoreData->Enabled = true;
  tmPageLife->Enabled = true;
  Prefix = Ini->ReadString("GENERAL", "PREFIX", "CT1");
  OutputDir = Ini->ReadString("GENERAL", "OUTPUTDIR", AppDir);
  // Only now that this program holds the folder for its prefix: no other run of it can
  // be writing a pending file there.
  RemoveLeftoversOfKilledRun();
  Writer = std::make_unique<TPageFileWriter>(OutputDir, Prefix, PageText,
                                             Ini->ReadInteger("GENERAL", "HTML", 0) == 1);
  if (const AnsiString warning = OutputDirWarning(OutputDir, Prefix); !warning.empty())
    Say(warning);
  if (!VornakTunerPresent()) {
    sbTuner->Enabled = false;
    sbTuner->Visible = false;
    stFreq->Visible = false;
    stMhz->Visible = false;
  }
  Frequency = ReadFrequency(Ini);
  if (const AnsiString warning = FrequencyWarning(Ini); !warning.empty()) Say(warning);
  stFreq->Caption = FormatFreq(Frequency);
  if (channel > 0) Caption = AnsiString(kCaption) + " Channel " + IntToStr(channel);

  CaptureThread->Resume();
  tmInit->Enabled = true;
  tmSignal->Enabled = true;
}

bool TVornakMainForm::TakeOutputFolder() {
  const AnsiString prefix = Ini->ReadString("GENERAL", "PREFIX", "CT1");
  const AnsiString outputDir = Ini->ReadString("GENERAL", "OUTPUTDIR", AppDir);
  AnsiString refusal = PrefixRefusal(prefix);
  if (refusal.empty()) {
    bool taken = false;
    OutputLock = LockOutput(outputDir, prefix, taken);
    if (taken)
      refusal = "Another capture program writes the " + prefix + " pages in " + outputDir +
                " (it holds " + OutputLockName(outputDir, prefix) + "): this one does not start";
  }
  if (refusal.empty()) return true;
  Application->MessageBox(refusal.c_str(), "TTX Skimlo", MB_OK | MB_ICONSTOP);
  ExitCode = kStartRefused;
  PostQuitMessage(0);
  return false;
}

void __fastcall TVornakMainForm::FormDestroy(TObject*) {
  try {
    SavePosition();
  } catch (...) {
    // The card is closed even when the position cannot be saved; the error shows after,
    // and the program's status says that its settings were not kept.
    FreeCapture();
    ExitCode = kSaveFailedExitCode;
    try {
      throw;
    } catch (const Exception& failure) {
      SayOnStderr(failure.Message);
      throw;
    }
  }
  FreeCapture();
}

void TVornakMainForm::RemoveLeftoversOfKilledRun() {
  RemoveLeftoverPendingFiles(OutputDir, Prefix);
}

void TVornakMainForm::SavePosition() {
  if (!Ini) return;
  std::unique_ptr<TIniFile> ini(Ini);
  Ini = nullptr;
  ini->WriteInteger("VARS", "LEFT", Left);
  ini->WriteInteger("VARS", "TOP", Top);
  ini->WriteInteger("VARS", "MINIMIZED", IsIconic(Application->Handle) ? 1 : 0);
}

void TVornakMainForm::FreeCapture() {
  delete CaptureThread;
  CaptureThread = nullptr;
  // The folder is free for another program once the capture has stopped.
  if (OutputLock != INVALID_HANDLE_VALUE) CloseHandle(OutputLock);
  OutputLock = INVALID_HANDLE_VALUE;
}

void __fastcall TVornakMainForm::FormCloseQuery(TObject*, bool& CanClose) {
  BringToFront();
  CanClose =
      Application->MessageBox("Abort ?", "TTX Skimlo", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void TVornakMainForm::PostToThread(UINT message, LPARAM lParam) {
  PostThreadMessageA(CaptureThread->ThreadID, message, 0, lParam);
}

void TVornakMainForm::Tune() {
  PostToThread(WM_TUNE, FreqToKHz(Frequency));
}

// ---- Timers -----------------------------------------------------------------------------

void __fastcall TVornakMainForm::tmInitTimer(TObject*) {
  // Off first, so that the tick cannot repeat whatever happens below.
  tmInit->Enabled = false;
  Tune();
  if (VornakTunerPresent()) sbTuner->Enabled = true;
}

void __fastcall TVornakMainForm::tmSignalTimer(TObject*) {
  PostToThread(WM_GETIRQCOUNT);
}

void __fastcall TVornakMainForm::tmPageLifeTimer(TObject*) {
  PostToThread(WM_PURGE);
}

// ---- Answers of the capture thread ------------------------------------------------------

void TVornakMainForm::WMIrqCount(TMessage& Message) {
  const int32_t count = static_cast<int32_t>(Message.LParam);
  const bool video = count != LastIrqCount;
  if (video) {
    paVideo->Color = clLime;
    PostToThread(WM_GETQUALITY);
    LastIrqCount = count;
  } else {
    laSignal->Caption = "";
    paVideo->Color = clRed;
    paTTX->Color = clGray;
    paData->Color = clGray;
    paHeader->Caption = "";
    paSignal->Width = 0;
  }
  if (TunerForm) TunerForm->VideoPresent = video;
  Message.Result = 1;
}

void TVornakMainForm::WMQuality(TMessage& Message) {
  const QualityView view =
      RateQuality(static_cast<uint16_t>(Message.WParam), static_cast<uint16_t>(Message.LParam),
                  laSignal->Left - kBarGap - paSignal->Left);
  paSignal->Color = view.barColor;
  if (view.packets) {
    // Ten times a second, and nearly always the same figure: formatting it is the costly part.
    if (view.percent != qualityShown_) {
      qualityText_ = FloatToStrF(view.percent, ffFixed, 4, 2) + "%";
      qualityShown_ = view.percent;
    }
    laSignal->Caption = qualityText_;
    paTTX->Color = clLime;
  } else {
    laSignal->Caption = "";
    paHeader->Caption = "";
    paTTX->Color = clRed;
  }
  paSignal->Width = view.barWidth;
  Message.Result = 1;
}

void TVornakMainForm::WMHeaderReady(TMessage& Message) {
  AnsiString text;
  CaptureThread->TakeHeader(text);
  if (ShowsHeader(WriteError, text, LastHeader)) {
    paHeader->Caption = text;
    LastHeader = text;
  }
  Message.Result = 1;
}

// ---- The tuner dialog -------------------------------------------------------------------

void __fastcall TVornakMainForm::sbTunerClick(TObject*) {
  TunerForm->Left = Left;
  TunerForm->Top = Top + Height;
  TunerForm->SetFrequency(Frequency);
  TunerForm->ActiveControl = TunerForm->edFreq;
  if (TunerForm->ShowModal() == mrOk) {
    Frequency = TunerForm->Frequency;
    stFreq->Caption = FormatFreq(Frequency);
    Ini->WriteString("VARS", "FREQUENCE", FormatFreq(Frequency));
  } else {
    // The dialog tuned the card while it was open: back to where it was.
    Tune();
  }
}
