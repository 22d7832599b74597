// The application: its message loop run to the end, the headless output, message boxes,
// the command line.
#include "demo_form.h"
#include "vcl/forms/frontend.h"

namespace {

// Holds the captions of forms whose OnDestroy ran, in order; the fixture clears it for each test.
std::vector<std::string> g_destroyed;

// A form like a program's main window: indicators a timer changes, a close question.
class TIndicatorForm : public TForm {
 public:
  TPanel* paVideo;
  TPanel* paHeader;
  TPanel* paSignalBg;
  TPanel* paSignal;
  TLabel* laSignal;
  TLabel* Label1;
  TTimer* tmSignal;
  // Counts timer ticks. Odd counts show the lit look and even counts the dark one.
  int ticks = 0;

  explicit TIndicatorForm(TComponent* Owner) : TForm(Owner) {
    Caption = "Indicators";
    ClientWidth = 300;
    ClientHeight = 80;
    BorderStyle = bsSingle;
    OnCloseQuery = Closure(this, &TIndicatorForm::FormCloseQuery);
    OnDestroy = Closure(this, &TIndicatorForm::FormDestroy);
    paVideo = Panel("paVideo", this, 11, 14, 22, 8, clGray);
    Label1 = new TLabel(this);
    Label1->Parent = this;
    Label1->Caption = "Video";
    paHeader = Panel("paHeader", this, 94, 7, 195, 29, clWhite);
    paHeader->Font->Charset = EASTEUROPE_CHARSET;
    paHeader->Caption = "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2";  // Windows-1250
    paSignalBg = Panel("paSignalBg", this, 93, 45, 196, 28, clWhite);
    paSignal = Panel("paSignal", paSignalBg, 7, 12, 41, 6, clBtnFace);
    laSignal = new TLabel(this);
    laSignal->Name = "laSignal";
    laSignal->Parent = paSignalBg;
    laSignal->SetBounds(116, 8, 40, 13);
    tmSignal = new TTimer(this);
    tmSignal->Interval = 500;
    tmSignal->OnTimer = Closure(this, &TIndicatorForm::tmSignalTimer);
    // Starts with no bar width, so the first screen line shows paSignal without a width.
    paSignal->Width = 0;
  }

  // Creates a panel owned by the form and placed on `parent`, named so that the headless output
  // can show it by name.
  TPanel* Panel(const char* name, TWinControl* parent, int l, int t, int w, int h, TColor color) {
    TPanel* p = new TPanel(this);
    p->Name = name;
    p->Parent = parent;
    p->SetBounds(l, t, w, h);
    p->Color = color;
    return p;
  }

  void __fastcall tmSignalTimer(TObject*) {
    ++ticks;
    paVideo->Color = ticks % 2 ? clLime : clRed;
    paSignal->Color = clGreen;
    paSignal->Width = ticks % 2 ? 104 : 0;
    laSignal->Caption = ticks % 2 ? "100.00%" : "";
  }
  // Asks through Application->MessageBox so each test decides the answer. With nothing set, the
  // headless run answers OK, as the first test shows.
  void __fastcall FormCloseQuery(TObject*, bool& CanClose) {
    CanClose =
        Application->MessageBox("Abort ?", "TTX Skimlo", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
  }
  void __fastcall FormDestroy(TObject*) { g_destroyed.push_back(Caption); }
};

class ApplicationRun : public Desktop {
 protected:
  ApplicationRun() { g_destroyed.clear(); }
  // Resets the answer that --answer sets, so it does not carry over into later tests.
  ~ApplicationRun() override { vcl::CommandLineAnswer() = 0; }

  // argv points into `args`, which lives until ParseCommandLine returns.
  void ParseCommandLine(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Application->ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  }
};

// One line per change of what the windows show, time-stamped on the machine's clock;
// --run-for ends the run through the close question, answered yes, and OnDestroy.
TEST_F(ApplicationRun, HeadlessPrintsEachVisibleChangeAndRunForShutsDownNormally) {
  // Ticks every 500 ms alternate the look: tick 1 at 0.5 s shows lime with width 104, and tick 2
  // at 1.0 s shows red. --run-for 1.2 then asks the close question at 1.200.
  ParseCommandLine({"prog", "--headless", "--run-for", "1.2"});
  TIndicatorForm* form = Create<TIndicatorForm>();
  Application->Run();
  EXPECT_EQ(out.str(),
            "[00:00:00.000] Indicators | paVideo=grey paHeader=white \"Žluťoučký kůň\" "
            "paSignalBg=white paSignal=face laSignal=\"\"\n"
            "[00:00:00.500] Indicators | paVideo=lime paHeader=white \"Žluťoučký kůň\" "
            "paSignalBg=white paSignal=green w=104 laSignal=\"100.00%\"\n"
            "[00:00:01.000] Indicators | paVideo=red paHeader=white \"Žluťoučký kůň\" "
            "paSignalBg=white paSignal=green laSignal=\"\"\n"
            "[00:00:01.200] MessageBox \"TTX Skimlo\": \"Abort ?\" [OK Cancel] -> OK\n");
  EXPECT_EQ(g_destroyed, std::vector<std::string>{"Indicators"});
  // The shutdown leaves no main form behind.
  EXPECT_EQ(Application->MainForm, nullptr);
  (void)form;
}

// With a least interval between lines, changes that come faster show together at its
// end; a message box first shows what the windows show when it comes up.
TEST_F(ApplicationRun, LinesComeNoFasterThanTheIntervalAndBoxesShowTheLatestState) {
  // Lines are at least 500 ms apart while the timer ticks every 100 ms. At 0.5 s five ticks have
  // run (odd, lime). The box at 0.65 s forces a line after the sixth tick (even, red), stamped at
  // the same time as the box.
  vcl::UseHeadless(out, 500'000);
  Create<TIndicatorForm>()->tmSignal->Interval = 100;
  vcl::user::Later([] { Application->MessageBox("Abort ?", "Q", MB_OK); }, 650'000);
  vcl::user::Later([] { Application->Terminate(); }, 950'000);
  Application->Run();
  EXPECT_EQ(out.str(),
            "[00:00:00.000] Indicators | paVideo=grey paHeader=white \"Žluťoučký kůň\" "
            "paSignalBg=white paSignal=face laSignal=\"\"\n"
            "[00:00:00.500] Indicators | paVideo=lime paHeader=white \"Žluťoučký kůň\" "
            "paSignalBg=white paSignal=green w=104 laSignal=\"100.00%\"\n"
            "[00:00:00.650] Indicators | paVideo=red paHeader=white \"Žluťoučký kůň\" "
            "paSignalBg=white paSignal=green laSignal=\"\"\n"
            "[00:00:00.650] MessageBox \"Q\": \"Abort ?\" [OK] -> OK\n");
}

// The close question answered Cancel keeps the program running; OK ends it.
TEST_F(ApplicationRun, CloseQuestionDecidesWhetherTheMainFormCloses) {
  TIndicatorForm* form = Create<TIndicatorForm>();
  // Answers are consumed from the front: the close at 100 ms gets Cancel and the run goes on, and
  // the close at 700 ms gets OK.
  std::vector<int> answers = {IDCANCEL, IDOK};
  vcl::SetMessageBoxHandler([&](const AnsiString& text, const AnsiString&, UINT flags) {
    EXPECT_EQ(text, "Abort ?");
    EXPECT_EQ(flags, MB_OKCANCEL | MB_ICONQUESTION);
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
  });
  vcl::user::Later([&] { vcl::user::Close(form); }, 100'000);
  vcl::user::Later([&] { vcl::user::Close(form); }, 700'000);
  Application->Run();
  // The clock is in microseconds, so 700 ms is where the second close ended the run.
  EXPECT_EQ(pc::Now() / 1000, 700);
  EXPECT_EQ(g_destroyed, std::vector<std::string>{"Indicators"});
}

// A main form whose creation fails in one of the ways programs meet at start-up.
enum class StartFailure { MessageAndQuit, Exception };
// Chooses how TStartForm's OnCreate fails; each test sets it before creating the form.
StartFailure g_failure;

class TStartForm : public TForm {
 public:
  TTimer* tmPoll;
  explicit TStartForm(TComponent* Owner) : TForm(Owner) {
    Caption = "Start";
    OnCreate = Closure(this, &TStartForm::FormCreate);
    OnDestroy = [](TObject*) { g_destroyed.push_back("Start"); };
    tmPoll = new TTimer(this);
    // Kept disabled so that the run has nothing to do beyond the start-up failure.
    tmPoll->Enabled = false;
  }
  void __fastcall FormCreate(TObject*) {
    if (g_failure == StartFailure::Exception) throw EFOpenError("Cannot open file /x/channels.dta");
    Application->MessageBox("Vornak Card not Found", "Error", MB_OK);
    // The quit is only posted, so the run still goes through the normal shutdown and OnDestroy.
    PostQuitMessage(0);
  }
};

TEST_F(ApplicationRun, FailedStartShowsItsMessageAndEndsThroughTheNormalShutdown) {
  g_failure = StartFailure::MessageAndQuit;
  Create<TStartForm>();
  Application->Run();
  // The box comes first, from OnCreate. The form's own line follows with nothing after the bar,
  // since the form has no panels or labels.
  EXPECT_EQ(out.str(),
            "[00:00:00.000] MessageBox \"Error\": \"Vornak Card not Found\" [OK] -> OK\n"
            "[00:00:00.000] Start |\n");
  EXPECT_EQ(g_destroyed, std::vector<std::string>{"Start"});
}

// An exception from OnCreate is shown in an error box; the form is created all the same.
TEST_F(ApplicationRun, ExceptionInCreateIsShownAndTheFormLivesOn) {
  g_failure = StartFailure::Exception;
  // The error box takes the application's title as its caption, and the message gains a final
  // period.
  Application->Title = "Teletext Skimlo";
  TStartForm* form = Create<TStartForm>();
  EXPECT_EQ(Application->MainForm, form);
  EXPECT_EQ(out.str(),
            "[00:00:00.000] MessageBox \"Teletext Skimlo\": \"Cannot open file /x/channels.dta.\" "
            "[OK] -> OK\n");
}

TEST_F(ApplicationRun, CommandLineAnswersMessageBoxesWhenTheBoxOffersTheAnswer) {
  // The answer applies when the box offers it: OKCANCEL gives Cancel, a lone OK gives OK, and
  // YESNO falls back to its default second button, No.
  ParseCommandLine({"prog", "--answer", "cancel"});
  EXPECT_EQ(Application->MessageBox("Abort ?", "Q", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(Application->MessageBox("Done", "Q", MB_OK), IDOK);
  EXPECT_EQ(Application->MessageBox("Keep ?", "Q", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST_F(ApplicationRun, MachineOptionNamesTheProfile) {
  // --machine puts the path in the environment, and the test removes it so later tests don't see
  // it.
  ParseCommandLine({"prog", "--machine", "/tmp/some.ini"});
  EXPECT_STREQ(std::getenv("VORNAK_MACHINE"), "/tmp/some.ini");
  unsetenv("VORNAK_MACHINE");
}

// Captions show in double quotes in UTF-8, with what would break the line escaped.
TEST_F(ApplicationRun, CaptionsShowQuotedWithQuotesBackslashesAndControlBytesEscaped) {
  TIndicatorForm* form = Create<TIndicatorForm>();
  form->Show();
  form->laSignal->Caption = "say \"\xE8\" \\ \x01";  // Windows-1252
  const std::string line = vcl::DescribeScreen();
  // The quote and the backslash each get a backslash, byte 1 becomes \x01, and the non-ASCII byte
  // comes out as its two UTF-8 bytes.
  EXPECT_NE(line.find("laSignal=\"say \\\"\xC3\xA8\\\" \\\\ \\x01\""), std::string::npos) << line;
}

TEST_F(ApplicationRun, MinimisedStateIsShown) {
  TIndicatorForm* form = Create<TIndicatorForm>();
  form->WindowState = wsMinimized;
  // With the timer off, only the window state changes what is shown.
  form->tmSignal->Enabled = false;
  vcl::user::Later([&] { Application->Restore(); }, 100'000);
  vcl::user::Later([&] { Application->Terminate(); }, 200'000);
  Application->Initialize();
  // At 50 ms the application is still minimised; the Restore at 100 ms gives a plain line at
  // 0.100.
  vcl::user::Later([&] { EXPECT_TRUE(IsIconic(Application->Handle)); }, 50'000);
  Application->Run();
  EXPECT_FALSE(IsIconic(Application->Handle));
  EXPECT_NE(out.str().find("[00:00:00.000] Indicators (minimised) | paVideo=grey"),
            std::string::npos);
  EXPECT_NE(out.str().find("[00:00:00.100] Indicators | paVideo=grey"), std::string::npos);
}

}  // namespace

namespace {

// Errors raised by handlers are shown and the loop goes on, in a modal loop as well.
TEST_F(ApplicationRun, ErrorsInHandlersAreShownAndTheLoopGoesOn) {
  TDemoForm* form = Create<TDemoForm>();
  TDemoForm* dialog = Create<TDemoForm>();
  // Each tick throws, and the box handler below records each message shown while the loop goes on.
  form->tmTick->OnTimer = [](TObject*) {
    throw EConvertError("'x' is not a valid floating point value");
  };
  form->tmTick->Enabled = true;
  // Posted while the modal loop runs; the value 1 it carries ends up in the form's reports.
  vcl::user::Later([&] { PostMessage(form->Handle, WM_DEMO_REPORT, 0, 1); }, 50'000);
  vcl::user::Later([&] { vcl::user::Click(dialog->btSet); }, 150'000);
  std::vector<AnsiString> shown;
  vcl::SetMessageBoxHandler([&](const AnsiString& text, const AnsiString&, UINT) {
    shown.push_back(text);
    return IDOK;
  });
  // The modal loop ends with mrOk after the click at 150 ms, and the one error text shown has
  // gained a period.
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(shown, std::vector<AnsiString>{"'x' is not a valid floating point value."});
  EXPECT_EQ(form->reports, std::vector<int>{1});
}

}  // namespace
