#include "ostrelmain.h"

#include <windows.h>

#include <cmath>
#include <cstdint>

#include <SysUtils.hpp>

#include "reception.h"
#include "vornak.h"

TMainForm* MainForm;

namespace {

// Where the quality bar ends: the label's left edge less this gap.
constexpr int kBarGap = 5;

TPanel* NewPanel(TMainForm* form, const char* name, TWinControl* parent, int left, int top,
                 int width, int height) {
  TPanel* panel = new TPanel(form);
  panel->Name = name;
  panel->Parent = parent;
  panel->SetBounds(left, top, width, height);
  return panel;
}

TLabel* NewLabel(TMainForm* form, const char* name, TWinControl* parent, int left, int top,
                 const char* caption) {
  TLabel* label = new TLabel(form);
  label->Name = name;
  label->Parent = parent;
  label->Left = left;
  label->Top = top;
  label->Caption = caption;
  return label;
}

// An indicator: white bold writing on a colour the timer sets.
void MakeIndicator(TPanel* panel, const char* caption) {
  panel->Caption = caption;
  panel->Font->Color = clWhite;
  panel->Font->Style = TFontStyles() << fsBold;
}

// A sunken white frame.
void MakeWell(TPanel* panel) {
  panel->BevelOuter = bvLowered;
  panel->Color = clWhite;
}

}  // namespace

const char* OpenResultText(int32_t code) {
  switch (code) {
    case VORNAK_OPEN_NO_DEVICE:
      return "VXD Not Found";
    case VORNAK_OPEN_CHANNEL_IN_USE:
      return "Channel Is Allready Opened";
    case VORNAK_OPEN_NO_CARD:
      return "Vornak Card not Found";
    case VORNAK_OPEN_IMAGE_ERROR:
      return "Bin File Error";
    case VORNAK_OPEN_DOWNLOAD_ERROR:
      return "Download Error";
    default:
      return "";
  }
}

__fastcall TMainForm::TMainForm(TComponent* Owner) : TForm(Owner) {
  Name = "MainForm";
  Caption = "Vornak Demo";
  Left = 264;
  Top = 296;
  BorderStyle = bsSingle;
  BorderIcons >> biMaximize;
  ClientWidth = 348;
  ClientHeight = 94;
  Font->Name = "MS Sans Serif";
  Font->Height = -11;
  OnCreate = Closure(this, &TMainForm::FormCreate);
  OnDestroy = Closure(this, &TMainForm::FormDestroy);

  paVideo = NewPanel(this, "paVideo", this, 16, 16, 49, 17);
  MakeIndicator(paVideo, "Video");
  paTTX = NewPanel(this, "paTTX", this, 16, 39, 49, 17);
  MakeIndicator(paTTX, "TTX");

  paHeader = NewPanel(this, "paHeader", this, 80, 15, 181, 29);
  MakeWell(paHeader);
  paHeader->Font->Charset = EASTEUROPE_CHARSET;
  paHeader->Caption = "paHeader";

  paSignalBg = NewPanel(this, "paSignalBg", this, 79, 53, 181, 28);
  MakeWell(paSignalBg);
  paSignal = NewPanel(this, "paSignal", paSignalBg, 7, 12, 41, 6);
  laSignal = NewLabel(this, "laSignal", paSignalBg, 116, 8, "");

  Label2 = NewLabel(this, "Label2", this, 288, 24, "F [MHz]");
  Edit1 = new TEdit(this);
  Edit1->Name = "Edit1";
  Edit1->Parent = this;
  Edit1->SetBounds(280, 56, 48, 21);
  Edit1->TabStop = true;
  Edit1->OnChange = Closure(this, &TMainForm::Edit1Change);
  Label3 = NewLabel(this, "Label3", this, 336, 59, "");

  tmUpdate = new TTimer(this);
  tmUpdate->Name = "tmUpdate";
  tmUpdate->Enabled = false;
  tmUpdate->Interval = 500;
  tmUpdate->OnTimer = Closure(this, &TMainForm::tmUpdateTimer);
}

void __fastcall TMainForm::FormCreate(TObject*) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  OpenResult =
      version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? VornakCreateM(-1) : VornakCreateNT();
  if (OpenResult != VORNAK_OPEN_OK) {
    Application->MessageBox(OpenResultText(OpenResult), "Vornak Demo", MB_OK | MB_ICONSTOP);
    // The program ends, and says by its status that the card did not open.
    ExitCode = OpenResult;
    PostQuitMessage(0);
    return;
  }
  if (!VornakTunerPresent()) Edit1->Enabled = false;
  tmUpdate->Enabled = true;
  Application->OnIdle = Closure(this, &TMainForm::AppIdle);
}

void __fastcall TMainForm::FormDestroy(TObject*) {
  Application->OnIdle = nullptr;
  VornakFree();
}

void __fastcall TMainForm::AppIdle(TObject*, bool& Done) {
  bool took = false;
  while (VornakPacketReady()) {
    DecodedPacket packet;
    VornakGetPacket(&packet);
    took = true;
    if (packet.Row < VORNAK_ROW_BAD_ADDRESS) ++GoodPackets;
    if (packet.Row == VORNAK_ROW_BAD_ADDRESS) ++BadPackets;
    if (packet.Row == 0) paHeader->Caption = HeaderText(packet);
  }
  // Nothing was waiting: give the processor away for a millisecond rather than ask again
  // at once. The card's driver keeps what arrives meanwhile, so no packet is lost and
  // nothing shown changes; packets that are there are still drained without a pause.
  if (!took) Sleep(1);
  // Not done: the application calls again at once instead of waiting for a message.
  Done = false;
}

void __fastcall TMainForm::tmUpdateTimer(TObject*) {
  const int32_t count = VornakGetIRQCount();
  if (count != LastIrqCount) {
    paVideo->Color = clGreen;
    LastIrqCount = count;
  } else {
    paVideo->Color = clRed;
    paTTX->Color = clGray;
  }

  const int total = GoodPackets + BadPackets;
  const Quality quality = QualityOf(GoodPackets, BadPackets);
  switch (quality.level) {
    case Quality::Level::Good:
      paSignal->Color = clGreen;
      break;
    case Quality::Level::Fair:
      paSignal->Color = clYellow;
      break;
    case Quality::Level::Poor:
      paSignal->Color = clRed;
      break;
  }

  if (total == 0) {
    laSignal->Caption = "";
    paTTX->Color = paVideo->Color == clGreen ? clRed : clGray;
    paHeader->Caption = "";
  } else {
    laSignal->Caption = FloatToStrF(quality.share * 100, ffFixed, 4, 2) + "%";
    paTTX->Color = clGreen;
  }

  const int fullWidth = laSignal->Left - kBarGap - paSignal->Left;
  paSignal->Width = BarWidth(quality.share, fullWidth);

  GoodPackets = 0;
  BadPackets = 0;
}

void __fastcall TMainForm::Edit1Change(TObject*) {
  Extended mhz = 0;
  if (TryStrToFloat(Edit1->Text, mhz)) {
    const long double kHz = std::nearbyint(mhz * 1000);
    if (kHz >= INT32_MIN && kHz <= INT32_MAX) {
      VornakSetTuner(static_cast<int32_t>(kHz));
      Label3->Caption = "";
      return;
    }
  }
  // Not a number, or too far out to be a frequency: the card keeps its tuning.
  Label3->Caption = "?";
  MessageBeep(0);
}
