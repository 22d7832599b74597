// The tuner dialog driven by the simulated user, with a capture thread that records what
// the dialog sends: typed and stepped frequencies, the channel controls, the end of a
// search, what OK and Cancel leave in the configuration file, and the dialog without its
// channel table.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tuner_desk.h"

namespace tunertest {
namespace {

using vcl::user::Click;
using vcl::user::PressKey;
using vcl::user::Type;

TShiftState Shifted() {
  return TShiftState() << ssShift;
}

// ---- Frequencies --------------------------------------------------------------------

struct FrequencyCase {
  const char* what;
  const char* locale;
  double start;
  std::function<void(TTunerForm*)> act;
  std::vector<int32_t> tunes;
  const char* shown;
  const char* status;
  bool okEnabled;
};

// Every change of the text that leaves a number sends it at once; a step sends the new
// frequency twice, as the text it shows and as the frequency it set. Text that is no
// number, or whose kHz do not fit 32 bits, sends nothing and disables OK.
TEST(TunerFrequency, TypedAndSteppedFrequenciesAreSentAsShown) {
  const std::vector<int32_t> typed631 = {6000, 63000, 631000};
  const FrequencyCase cases[] = {
      {"631,25 under a decimal comma",
       "cs_CZ",
       0,
       [](TTunerForm*) { Type("631,25"); },
       {6000, 63000, 631000, 631000, 631200, 631250},
       "631,25",
       "",
       true},
      {"631.25 under a decimal comma", "cs_CZ", 0, [](TTunerForm*) { Type("631.25"); }, typed631,
       "631.25", "Input Invalid", false},
      {"6, 63, 631 key by key", "en_US", 0, [](TTunerForm*) { Type("631"); }, typed631, "631", "",
       true},
      {"kHz beyond 32 bits",
       "en_US",
       0,
       [](TTunerForm*) { Type("3000000"); },
       {3000, 30000, 300000, 3000000, 30000000, 300000000},
       "3000000",
       "Input Invalid",
       false},
      {"set by the main window with kHz beyond 32 bits",
       "en_US",
       3e6,
       [](TTunerForm*) {},
       {},
       "3000000.00",
       "Input Invalid",
       false},
      {"emptied, and Enter then does nothing",
       "en_US",
       631.25,
       [](TTunerForm* t) {
         PressKey(VK_BACK);
         PressKey(VK_RETURN);
         EXPECT_EQ(t->ModalResult, mrNone);
       },
       {},
       "",
       "Input Invalid",
       false},
      {"Shift and > at 999.99 wrap to 0",
       "en_US",
       999.99,
       [](TTunerForm* t) { Click(t->sbUp, Shifted()); },
       {0, 0},
       "0.00",
       "",
       true},
      {"Shift and the left arrow at 5.00 stop at 0",
       "en_US",
       5,
       [](TTunerForm*) { PressKey(VK_LEFT, Shifted()); },
       {0, 0},
       "0.00",
       "",
       true},
      {"< at 0.03 stops at 0",
       "en_US",
       0.03,
       [](TTunerForm* t) { Click(t->sbDown); },
       {0, 0},
       "0.00",
       "",
       true},
      {"> at 631.25",
       "en_US",
       631.25,
       [](TTunerForm* t) { Click(t->sbUp); },
       {631300, 631300},
       "631.30",
       "",
       true},
      {"the down arrow in a combo box steps down",
       "en_US",
       631.25,
       [](TTunerForm* t) {
         vcl::user::Focus(t->cbChannel);
         PressKey(VK_DOWN);
       },
       {631200, 631200},
       "631.20",
       "",
       true},
  };
  for (const FrequencyCase& c : cases) {
    SCOPED_TRACE(c.what);
    TunerDesk desk({.locale = c.locale});
    std::vector<int32_t> tunes;
    std::string shown, status;
    bool okEnabled = false;
    desk.At(0, [&] {
      desk.Tunes();  // what the showing sent
      c.act(desk.tuner);
      tunes = desk.Tunes();
      shown = desk.tuner->edFreq->Text;
      status = desk.tuner->stFreq->Caption;
      okEnabled = desk.tuner->btSet->Enabled;
      Click(desk.tuner->btClose);
    });
    EXPECT_EQ(desk.host->ShowTuner(c.start), mrCancel);
    EXPECT_EQ(tunes, c.tunes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(okEnabled, c.okEnabled);
  }
}

// ---- Channels ---------------------------------------------------------------------------

// Frequency, band, channel and the bar, as the dialog shows them.
std::string ShownChannel(TTunerForm* t) {
  return t->edFreq->Text.get() + " " + t->cbBand->Text.get() + " " + t->cbChannel->Text.get() +
         " " + std::to_string(t->pbTune->Position.get()) + "/" +
         std::to_string(t->pbTune->Max.get());
}

// Choices made one after another in one showing, on the table that ships with the program
// (CCIR: E2 to E12 and 21 to 69, 60 channels; OIRT: R1 to R12 and R21 to R69, 61).
TEST(TunerChannels, BandChannelBarAndPlanPickAChannelOfThePlan) {
  struct Step {
    const char* what;
    std::function<void(TTunerForm*)> act;
    const char* shown;
    std::vector<int32_t> tunes;
  };
  const Step steps[] = {
      {"a band tunes its first channel",
       [](TTunerForm* t) { vcl::user::Pick(t->cbBand, t->cbBand->Items->IndexOf("III")); },
       "175.25 III E5 3/60",
       {175250}},
      {"the bar's left end tunes the first channel",
       [](TTunerForm* t) { vcl::user::MouseDown(t->pbTune, 0, 4); },
       "48.25 I E2 0/60",
       {48250, 48250}},
      {"the bar's right end tunes the last channel",
       [](TTunerForm* t) { vcl::user::MouseDown(t->pbTune, t->pbTune->Width - 1, 4); },
       "855.25 V 69 59/60",
       {855250, 855250}},
      {"a channel tunes it",
       [](TTunerForm* t) { vcl::user::Pick(t->cbChannel, 1); },
       "55.25 I E3 1/60",
       {55250}},
      {"OIRT keeps the frequency and shows its nearest channel",
       [](TTunerForm* t) { Click(t->rbOIRT); },
       "55.25 I R2 1/61",
       {}},
      {"and so does CCIR", [](TTunerForm* t) { Click(t->rbCCIR); }, "55.25 I E3 1/60", {}},
      {"a band text that is no band tunes the last channel",
       [](TTunerForm* t) {
         vcl::user::Focus(t->cbBand);
         Type("X");
       },
       "855.25 V 69 59/60",
       {855250}},
  };
  TunerDesk desk;
  desk.At(0, [&] {
    EXPECT_EQ(ShownChannel(desk.tuner), "45.00 I E2 0/60");
    desk.Tunes();
    for (const Step& s : steps) {
      s.act(desk.tuner);
      EXPECT_EQ(ShownChannel(desk.tuner), s.shown) << s.what;
      EXPECT_EQ(desk.Tunes(), s.tunes) << s.what;
    }
    Click(desk.tuner->btClose);
  });
  desk.host->ShowTuner(45);
}

// ---- Searches ---------------------------------------------------------------------------

// A channel search up from the plan's last channel has nowhere to go; a fine search that
// starts while the main window reports video makes one step, since video is first looked
// at after the step's wait.
TEST(TunerSearch, FromTheLastChannelNoStepWithVideoOneStep) {
  TunerDesk desk;
  std::vector<int32_t> fromLast, withVideo;
  int64_t fromLastTook = -1, withVideoTook = -1;
  desk.At(0, [&] {
    desk.Tunes();
    int64_t start = pc::Now();
    Click(desk.tuner->btAutoUp);
    fromLastTook = pc::Now() - start;
    fromLast = desk.Tunes();

    desk.tuner->VideoPresent = true;
    desk.tuner->SetFrequency(100);
    Click(desk.tuner->cbFine);
    desk.Tunes();
    start = pc::Now();
    Click(desk.tuner->btAutoUp);
    withVideoTook = pc::Now() - start;
    withVideo = desk.Tunes();
    Click(desk.tuner->btClose);
  });
  desk.host->ShowTuner(855.25);
  EXPECT_EQ(fromLast, std::vector<int32_t>{});
  EXPECT_EQ(fromLastTook, 0);
  EXPECT_EQ(withVideo, (std::vector<int32_t>{100050, 100050}));
  EXPECT_NEAR(withVideoTook, 300'000, 1'000);
}

// The focus leaving the search button ends the search after the wait of its step; a speed
// button takes no focus, so ">" only moves the search along.
TEST(TunerSearch, TabEndsASearchWithin300MsAndTheStepButtonDoesNot) {
  TunerDesk desk;
  int64_t started = 0, ended = 0, tabbed = 0;
  desk.At(0, [&] {
    desk.Tunes();
    Click(desk.tuner->cbFine);
    started = pc::Now();
    Click(desk.tuner->btAutoUp);
    ended = pc::Now();
  });
  desk.At(500, [&] { Click(desk.tuner->sbUp); });
  desk.At(1000, [&] {
    tabbed = pc::Now();
    vcl::user::Tab();
  });
  desk.At(2000, [&] { Click(desk.tuner->btClose); });
  desk.host->ShowTuner(300);
  EXPECT_GT(ended, tabbed);
  EXPECT_LE(ended - tabbed, 300'000);
  EXPECT_NEAR(ended - started, 1'200'000, 1'000);  // four steps
  EXPECT_EQ(desk.Tunes(), (std::vector<int32_t>{300050, 300050, 300100, 300100, 300150, 300150,
                                                300200, 300200, 300250, 300250}));
}

// ---- OK and Cancel ------------------------------------------------------------------------

TEST(TunerClose, OkStoresThePlanCancelAndEscapeStoreNothing) {
  const std::string ini = "[VARS]\nOIRT=1\nFREQUENCE=49.75\n";
  TunerDesk desk({.ini = ini});
  EXPECT_TRUE(desk.tuner->rbOIRT->Checked);
  EXPECT_EQ(desk.tuner->cbChannel->Items->Strings[0], "R1");

  desk.At(0, [&] {
    PressKey(VK_ESCAPE);
    EXPECT_EQ(desk.tuner->ModalResult, mrNone) << "Escape does nothing";
    Click(desk.tuner->rbCCIR);
    Click(desk.tuner->btClose);
  });
  EXPECT_EQ(desk.host->ShowTuner(49.75), mrCancel);
  EXPECT_EQ(desk.IniText(), ini);

  // The plan chosen before stays for the rest of the run.
  desk.At(0, [&] {
    EXPECT_TRUE(desk.tuner->rbCCIR->Checked);
    PressKey(VK_RETURN);
  });
  EXPECT_EQ(desk.host->ShowTuner(49.75), mrOk);
  EXPECT_EQ(desk.IniText(), "[VARS]\r\nOIRT=0\r\nFREQUENCE=49.75\r\n");

  // A file that cannot be written is reported; the dialog still closes with OK.
  const std::string path = desk.machine().Path("ttx/ttxskimlo.ini");
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  desk.At(0, [&] { Click(desk.tuner->btSet); });
  EXPECT_EQ(desk.host->ShowTuner(49.75), mrOk);
  EXPECT_NE(desk.out.str().find("\"Unable to write to " + path), std::string::npos)
      << desk.out.str();
}

// ---- Without a channel table ------------------------------------------------------------

// The table's error is shown at creation. The channel controls stay empty and do nothing;
// typed frequencies, the fine search (0 to 1000 MHz) and OK work, and OK leaves the stored
// plan alone, since it was never read.
TEST(TunerWithoutTable, ServesFrequenciesAndKeepsTheStoredPlan) {
  const std::string ini = "[VARS]\nOIRT=1\n";
  TunerDesk desk({.table = "", .ini = ini});
  EXPECT_NE(desk.out.str().find("\"Cannot open file " + desk.machine().Path("ttx/channels.dta")),
            std::string::npos)
      << desk.out.str();
  TTunerForm* t = desk.tuner;
  std::vector<int32_t> typed, channelControls, fineSearch;
  desk.At(0, [&] {
    EXPECT_EQ(ShownChannel(t), "0.00   0/0");
    EXPECT_FALSE(t->cbBand->Enabled);
    EXPECT_FALSE(t->cbChannel->Enabled);
    desk.Tunes();
    Type("0.1");
    typed = desk.Tunes();
    vcl::user::MouseDown(t->pbTune, 200, 4);
    Click(t->rbOIRT);
    Click(t->btAutoUp);
    channelControls = desk.Tunes();
    Click(t->cbFine);
    Click(t->btAutoDown);
    fineSearch = desk.Tunes();
    EXPECT_EQ(ShownChannel(t), "0.00   0/0");
    Click(t->btSet);
  });
  EXPECT_EQ(desk.host->ShowTuner(0), mrOk);
  EXPECT_EQ(typed, (std::vector<int32_t>{0, 0, 100}));
  EXPECT_EQ(channelControls, std::vector<int32_t>{});
  EXPECT_EQ(fineSearch, (std::vector<int32_t>{50, 50, 0, 0}));
  EXPECT_EQ(desk.IniText(), ini);
}

// A plan without channels leaves the channel controls as they are without a table, until
// the other plan is chosen.
TEST(TunerWithoutTable, APlanWithoutChannelsIsLikeNoTable) {
  TunerDesk desk({.table = "I|---|E4-61-68-62.25-67.75\n", .ini = "[VARS]\nOIRT=1\n"});
  TTunerForm* t = desk.tuner;
  std::vector<std::string> shown;
  desk.At(0, [&] {
    auto note = [&] {
      shown.push_back(ShownChannel(t) + (t->cbChannel->Enabled ? " on" : " off"));
    };
    note();
    Click(t->rbCCIR);
    note();
    Click(t->rbOIRT);
    note();
    Click(t->btClose);
  });
  desk.host->ShowTuner(60);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"60.00   0/0 off", "60.00 I E4 0/1 on", "60.00   0/0 off"}));
}

}  // namespace
}  // namespace tunertest
