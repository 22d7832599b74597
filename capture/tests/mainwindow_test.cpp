// The capture program's main window on the emulated card: its configuration, the
// indicators, the failed opens, the close question and the tuner dialog's OK and Cancel.
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "mainwindow_fixture.h"
#include "vcl/forms/user.h"

namespace capturetest {
namespace {

using ostreltest::FailCase;

constexpr int64_t kSecond = 1'000'000;

double Seconds(TDateTime t) {
  return t.Val * 86400;
}

// ---- Configuration ----------------------------------------------------------------------

TEST_F(MainWindowTest, WithoutConfigurationEverythingHasItsDefault) {
  Boot({}, "");
  TVornakMainForm* form = CreateWindows();
  ASSERT_EQ(CaptureThread->OpenResult, 0);
  EXPECT_EQ(form->Caption.get(), "Teletext Skimlo");
  EXPECT_EQ(form->Left, 20);
  EXPECT_EQ(form->Top, 20);
  EXPECT_EQ(form->WindowState, wsNormal);
  EXPECT_EQ(form->Prefix, "CT1");
  EXPECT_EQ(form->OutputDir, dir_);
  EXPECT_EQ(CaptureThread->Magazines, TMagazineMode::Serial);
  EXPECT_EQ(form->PageText, TPageTextMode::Czech);
  EXPECT_NEAR(Seconds(PageLife), 600, 1e-6);
  EXPECT_EQ(form->stFreq->Caption.get(), "0.00");
  EXPECT_FALSE(form->sbTuner->Enabled);

  // One second after start the card is tuned, to 0 kHz, and the Tune button comes up.
  const int64_t start = pc::Now();
  RunUntil(start + kSecond - 10'000);
  EXPECT_FALSE(form->sbTuner->Enabled);
  RunUntil(start + kSecond + 10'000);
  EXPECT_EQ(Tuned(), 0);
  EXPECT_TRUE(form->sbTuner->Enabled);

  // The end of the program writes the position into a new file.
  delete Application;
  Application = new TApplication;
  EXPECT_EQ(CaptureThread, nullptr);
  for (const char* key : {"LEFT=20", "TOP=20", "MINIMIZED=0"})
    EXPECT_NE(Ini().find(key), std::string::npos) << key << " in " << Ini();
}

struct ConfigCase {
  const char* name;
  const char* ini;
  const char* locale;
  const char* caption;
  double pageLifeSeconds;
  const char* frequency;  // as stFreq shows it
  int64_t tunedKHz;
  int left, top;
  TWindowState state;
  TMagazineMode magazines = TMagazineMode::Serial;
  TPageTextMode text = TPageTextMode::Czech;
};

// Values that are not of their type fall back to their defaults; frequencies follow the
// system's decimal separator, and one whose kHz the card cannot be told counts as none.
TEST_F(MainWindowTest, ConfigurationValuesAndTheirFallbacks) {
  const ConfigCase cases[] = {
      {"all set",
       "[GENERAL]\nCHANNEL=3\nPAGELIFE=0:0:30\nPREFIX=TV\nMAGAZINES=auto\nTEXT=UTF8\n"
       "[VARS]\nFREQUENCE=55.25\nLEFT=0x40\nTOP=7\nMINIMIZED=1\n",
       "en_US", "Teletext Skimlo Channel 3", 30, "55.25", 55250, 64, 7, wsMinimized,
       TMagazineMode::Auto, TPageTextMode::Utf8},
      {"none of their type",
       "[GENERAL]\nCHANNEL=x\nPAGELIFE=later\nMAGAZINES=both\nTEXT=latin2\n[VARS]\n"
       "FREQUENCE=55,25\nLEFT=abc\nTOP=\nMINIMIZED=2\n",
       "en_US", "Teletext Skimlo", 600, "0.00", 0, 20, 20, wsNormal},
      {"out of range", "[GENERAL]\nCHANNEL=0\nPAGELIFE=25:00\n[VARS]\nFREQUENCE=1e12\n", "en_US",
       "Teletext Skimlo", 600, "0.00", 0, 20, 20, wsNormal},
      {"decimal comma", "[VARS]\nFREQUENCE=55,25\n", "cs_CZ", "Teletext Skimlo", 600, "55,25",
       55250, 20, 20, wsNormal},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    Boot({.air = "", .machineKeys = std::string("Locale=") + c.locale + "\n"}, c.ini);
    TVornakMainForm* form = CreateWindows();
    ASSERT_EQ(CaptureThread->OpenResult, 0);
    EXPECT_EQ(form->Caption.get(), c.caption);
    EXPECT_NEAR(Seconds(PageLife), c.pageLifeSeconds, 1e-6);
    EXPECT_EQ(form->stFreq->Caption.get(), c.frequency);
    EXPECT_EQ(form->Left, c.left);
    EXPECT_EQ(form->Top, c.top);
    EXPECT_EQ(form->WindowState, c.state);
    EXPECT_EQ(CaptureThread->Magazines, c.magazines);
    EXPECT_EQ(form->PageText, c.text);
    RunUntil(pc::Now() + kSecond + 10'000);
    EXPECT_EQ(Tuned(), c.tunedKHz);
  }
}

// ---- Indicators -------------------------------------------------------------------------

// The built-in service: video, teletext and data lit, every packet good, the header row
// live, pages written. When the interrupts stop (the card tuned away), the indicators go
// red and grey and the tuner dialog hears of it.
TEST_F(MainWindowTest, ShowsTheServiceAndWhenTheSignalGoes) {
  Boot();
  TVornakMainForm* form = CreateWindows();
  ASSERT_EQ(CaptureThread->OpenResult, 0);
  RunUntil(pc::Now() + 3 * kSecond);
  EXPECT_EQ(form->paVideo->Color, clLime);
  EXPECT_EQ(form->paTTX->Color, clLime);
  EXPECT_EQ(form->paSignal->Color, clGreen);
  EXPECT_EQ(form->paSignal->Width, 104);
  EXPECT_EQ(form->laSignal->Caption.get(), "100.00%");
  EXPECT_TRUE(std::regex_match(form->paHeader->Caption.get(),
                               std::regex("VLTAVA TV [1-8][0-9A-F]{2} st 16\\.12\\. 08:00:0[0-9]")))
      << form->paHeader->Caption.get();
  EXPECT_TRUE(std::regex_match(form->Label3->Caption.get(), std::regex("[1-8][0-9A-F]{2}")));
  EXPECT_TRUE(std::filesystem::exists(pages_ + "CT1." + form->Label3->Caption.get()));
  EXPECT_TRUE(TunerForm->VideoPresent);

  PostThreadMessageA(CaptureThread->ThreadID, WM_TUNE, 0, 100'000);
  RunUntil(pc::Now() + 300'000);
  EXPECT_EQ(form->paVideo->Color, clRed);
  EXPECT_EQ(form->paTTX->Color, clGray);
  EXPECT_EQ(form->paData->Color, clGray);
  EXPECT_EQ(form->paHeader->Caption.get(), "");
  EXPECT_EQ(form->laSignal->Caption.get(), "");
  EXPECT_EQ(form->paSignal->Width, 0);
  EXPECT_FALSE(TunerForm->VideoPresent);
}

// The quality report as the window shows it, in the system's number format; a report of
// no packets at all empties the percentage and the header and turns TTX red.
TEST_F(MainWindowTest, QualityReportInTheSystemsNumberFormat) {
  Boot({.air = "", .machineKeys = "Locale=cs_CZ\n"});
  TVornakMainForm* form = CreateWindows();
  form->paHeader->Caption = "header";
  form->Perform(WM_QUALITY, 197, 3);
  EXPECT_EQ(form->laSignal->Caption.get(), "98,50%");
  EXPECT_EQ(form->paSignal->Color, clYellow);
  EXPECT_EQ(form->paSignal->Width, 102);
  EXPECT_EQ(form->paTTX->Color, clLime);
  EXPECT_EQ(form->paHeader->Caption.get(), "header");

  EXPECT_EQ(form->Perform(WM_QUALITY, 0, 0), 1);
  EXPECT_EQ(form->laSignal->Caption.get(), "");
  EXPECT_EQ(form->paTTX->Color, clRed);
  EXPECT_EQ(form->paSignal->Color, clRed);
  EXPECT_EQ(form->paSignal->Width, 10);
  EXPECT_EQ(form->paHeader->Caption.get(), "");
}

TEST_F(MainWindowTest, CardWithoutTunerHidesTheTuningControls) {
  Boot({.card = "Base=0xD0000\nIRQ=10\nTuner=0\n"});
  TVornakMainForm* form = CreateWindows();
  RunUntil(pc::Now() + 2 * kSecond);
  EXPECT_FALSE(form->sbTuner->Visible);
  EXPECT_FALSE(form->sbTuner->Enabled);
  EXPECT_FALSE(form->stFreq->Visible);
  EXPECT_FALSE(form->stMhz->Visible);
  EXPECT_EQ(form->paVideo->Color, clLime);
}

// ---- Start and end ----------------------------------------------------------------------

class FailedOpen : public MainWindowTest, public ::testing::WithParamInterface<FailCase> {};

// The message of the open's result, then the normal shutdown: no timer ever runs, and
// the position is written all the same, as it was read.
TEST_P(FailedOpen, ShowsTheMessageAndEnds) {
  const FailCase& c = GetParam();
  Boot(c.machine, "[VARS]\nLEFT=300\nTOP=200\nMINIMIZED=1\n");
  const HANDLE other = ostreltest::ArrangeOpenFailure(c);
  std::vector<std::string> boxes;
  vcl::SetMessageBoxHandler([&](const AnsiString& text, const AnsiString& caption, UINT flags) {
    boxes.push_back(caption + ": " + text);
    EXPECT_EQ(flags, MB_OK | MB_ICONSTOP);
    return IDOK;
  });
  CreateWindows();
  const int64_t opened = pc::Now();
  Application->Run();
  EXPECT_EQ(boxes, std::vector<std::string>{std::string("TTX Skimlo: ") + c.message});
  EXPECT_LT(pc::Now() - opened, 100'000) << "a timer ran";
  EXPECT_EQ(Application->MainForm, nullptr);
  EXPECT_EQ(CaptureThread, nullptr);
  EXPECT_EQ(Ini(), "[VARS]\r\nLEFT=300\r\nTOP=200\r\nMINIMIZED=1\r\n");
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedOpen, ::testing::ValuesIn(ostreltest::OpenFailures()),
                         [](const ::testing::TestParamInfo<FailCase>& info) {
                           return std::string(info.param.name);
                         });

// "Abort ?": Cancel keeps the program running, OK ends it.
TEST_F(MainWindowTest, CloseQuestionCancelKeepsRunning) {
  Boot({.air = ""});
  TVornakMainForm* form = CreateWindows();
  std::vector<int> answers = {IDCANCEL, IDOK};
  std::vector<int64_t> asked;
  vcl::SetMessageBoxHandler([&](const AnsiString& text, const AnsiString& caption, UINT flags) {
    EXPECT_EQ(text, "Abort ?");
    EXPECT_EQ(caption, "TTX Skimlo");
    EXPECT_EQ(flags, MB_OKCANCEL | MB_ICONQUESTION);
    asked.push_back(pc::Now());
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  const int64_t start = pc::Now();
  vcl::user::Later([&] { vcl::user::Close(form); }, start + kSecond);
  vcl::user::Later([&] { vcl::user::Close(form); }, start + 2 * kSecond);
  Application->Run();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_GE(asked[1], start + 2 * kSecond);
  EXPECT_EQ(Application->MainForm, nullptr);
}

// ---- The tuner dialog -------------------------------------------------------------------

// The Tune button places the dialog under the window with the tuned frequency and its
// edit box active, and the dialog stays docked there. OK takes the dialog's frequency and
// stores it at once; Cancel sends the card back to the frequency it had, since the dialog
// tunes while it is open.
TEST_F(MainWindowTest, TunerDialogOkStoresTheFrequencyAndCancelTunesBack) {
  Boot();
  TVornakMainForm* form = CreateWindows();
  RunUntil(pc::Now() + 1'500'000);
  ASSERT_TRUE(form->sbTuner->Enabled);
  ASSERT_EQ(Tuned(), 49750);

  // Cancel, after typing another frequency.
  int64_t at = pc::Now();
  vcl::user::Later([&] { EXPECT_TRUE(vcl::user::Click(form->sbTuner)); }, at);
  vcl::user::Later(
      [&] {
        EXPECT_TRUE(TunerForm->Visible);
        EXPECT_EQ(TunerForm->Left, form->Left);
        EXPECT_EQ(TunerForm->Top, form->Top + form->Height);
        EXPECT_EQ(TunerForm->edFreq->Text.get(), "49.75");
        EXPECT_EQ(TunerForm->ActiveControl.get(), TunerForm->edFreq);
        vcl::user::Type("55.25");
        form->Left = 100;  // the main window moves: the dialog follows at the next tick
      },
      at + 100'000);
  vcl::user::Later(
      [&] {
        EXPECT_EQ(Tuned(), 55250);
        EXPECT_EQ(TunerForm->Left, 100);
        EXPECT_TRUE(vcl::user::Click(TunerForm->btClose));
      },
      at + 700'000);
  RunUntil(at + 800'000);
  EXPECT_FALSE(TunerForm->Visible);
  EXPECT_EQ(Tuned(), 49750);
  EXPECT_EQ(form->stFreq->Caption.get(), "49.75");
  EXPECT_NE(Ini().find("FREQUENCE=49.75"), std::string::npos) << Ini();

  // OK, with another frequency typed.
  at = pc::Now();
  vcl::user::Later([&] { vcl::user::Click(form->sbTuner); }, at);
  vcl::user::Later(
      [&] {
        vcl::user::Type("55.25");
        EXPECT_TRUE(vcl::user::Click(TunerForm->btSet));
      },
      at + 100'000);
  RunUntil(at + 200'000);
  EXPECT_FALSE(TunerForm->Visible);
  EXPECT_EQ(Tuned(), 55250);
  EXPECT_EQ(form->Frequency, 55.25L);
  EXPECT_EQ(form->stFreq->Caption.get(), "55.25");
  EXPECT_NE(Ini().find("FREQUENCE=55.25"), std::string::npos) << Ini();
}

}  // namespace
}  // namespace capturetest
