// A small program on the forms: a window with indicators that a timer drives, a frequency
// box that beeps at text that is not a number, and a close question. Run it headless with
// a virtual machine to see the output format:
//   vcl_forms_demo --headless --machine demo_machine.ini --run-for 2
#include <vcl.h>

class TDemoWindow : public TForm {
 public:
  TPanel* paVideo;
  TPanel* paHeader;
  TLabel* Label2;
  TEdit* Edit1;
  TLabel* Label3;
  TTimer* tmUpdate;
  int ticks = 0;

  explicit TDemoWindow(TComponent* Owner) : TForm(Owner) {
    Caption = "Forms Demo";
    Left = 264;
    Top = 296;
    BorderStyle = bsSingle;
    ClientWidth = 348;
    ClientHeight = 94;
    Font->Height = -11;
    OnCreate = Closure(this, &TDemoWindow::FormCreate);
    OnCloseQuery = Closure(this, &TDemoWindow::FormCloseQuery);

    paVideo = new TPanel(this);
    paVideo->Name = "paVideo";
    paVideo->Parent = this;
    paVideo->SetBounds(16, 16, 49, 17);
    paVideo->Caption = "Video";
    paVideo->Font->Color = clWhite;
    paVideo->Font->Style = TFontStyles() << fsBold;
    paHeader = new TPanel(this);
    paHeader->Name = "paHeader";
    paHeader->Parent = this;
    paHeader->SetBounds(80, 15, 181, 29);
    paHeader->BevelOuter = bvLowered;
    paHeader->Color = clWhite;
    paHeader->Font->Charset = EASTEUROPE_CHARSET;
    paHeader->Caption = "paHeader";
    Label2 = new TLabel(this);
    Label2->Parent = this;
    Label2->SetBounds(288, 24, 40, 13);
    Label2->Caption = "F [MHz]";
    Edit1 = new TEdit(this);
    Edit1->Name = "Edit1";
    Edit1->Parent = this;
    Edit1->SetBounds(280, 56, 48, 21);
    Edit1->OnChange = Closure(this, &TDemoWindow::Edit1Change);
    Label3 = new TLabel(this);
    Label3->Name = "Label3";
    Label3->Parent = this;
    Label3->SetBounds(336, 59, 6, 13);
    tmUpdate = new TTimer(this);
    tmUpdate->Enabled = false;
    tmUpdate->Interval = 500;
    tmUpdate->OnTimer = Closure(this, &TDemoWindow::tmUpdateTimer);
  }

  void __fastcall FormCreate(TObject*) { tmUpdate->Enabled = true; }

  void __fastcall tmUpdateTimer(TObject*) {
    ++ticks;
    paVideo->Color = ticks % 2 ? clGreen : clRed;
    // "Žluťoučký kůň" in Windows-1250 on odd ticks.
    paHeader->Caption = ticks % 2 ? "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2" : "";
  }

  void __fastcall Edit1Change(TObject*) {
    Extended value;
    if (TryStrToFloat(Edit1->Text, value)) {
      Label3->Caption = "";
    } else {
      Label3->Caption = "?";
      MessageBeep(0);
    }
  }

  void __fastcall FormCloseQuery(TObject*, bool& CanClose) {
    CanClose =
        Application->MessageBox("Abort ?", "Forms Demo", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
  }
};

TDemoWindow* DemoWindow;

int main(int argc, char** argv) {
  Application->ParseCommandLine(argc, argv);
  Application->Initialize();
  Application->Title = "Forms Demo";
  Application->CreateForm(__classid(TDemoWindow), &DemoWindow);
  Application->Run();
  return 0;
}
