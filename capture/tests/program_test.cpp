// The capture program run as a user runs it, headless on a machine of its own: a
// recording played once leaves the page files it sends, the close question and scripted
// input work from the command line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "capture_rig.h"
#include "program_run.h"
#include "recording.h"
#include "ttxskimlomain.h"
#include "window_player.h"

namespace capturetest {
namespace {

const std::string kRecording = std::string(CAPTURE_TEST_DATA) + "/bbc1-ceefax-2006-01-22.t42";
const std::string kBuildIni = "[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=49.75\n";

bool Has(const std::string& out, const std::string& what) {
  return out.find(what) != std::string::npos;
}

// The page files the capture thread makes of the recording's packets handed to it
// straight, by file name.
std::map<std::string, std::string> FilesOfTheRecording(
    TMagazineMode magazines = TMagazineMode::Serial, TPageTextMode text = TPageTextMode::Czech) {
  testcapture::Rig straight(magazines);
  teste2e::QueueRecording(*straight.tele, kRecording);
  teste2e::WindowPlayer player(straight.thread);
  player.text = text;
  player.Play(2 * 60 * 1000);
  std::map<std::string, std::string> files;
  for (const auto& [number, text] : player.files) {
    char name[16];
    std::snprintf(name, sizeof name, "CT1.%03X", number);
    files[name] = text;
  }
  return files;
}

using ostreltest::Family;

class ProgramOn : public ::testing::TestWithParam<Family> {};

INSTANTIATE_TEST_SUITE_P(Program, ProgramOn, ::testing::Values(Family::Nt, Family::Win95),
                         [](const auto& info) { return ostreltest::FamilyName(info.param); });

// The recording (97 s) played once in virtual time: the program ends by itself after
// --run-for with one file per page the recording completes, each as its packets make
// it; a second run leaves the very same files. On NT, and on 95, which has no call that
// renames over a file.
TEST_P(ProgramOn, RecordingPlayedOnceLeavesExactlyItsPages) {
  const std::map<std::string, std::string> expected = FilesOfTheRecording();
  std::map<std::string, std::string> first;
  for (int run = 0; run < 2; ++run) {
    ProgramSetup setup({.family = GetParam(), .air = "49.75=t42once:" + kRecording + "\n"},
                       "virtual", kBuildIni);
    const ProgramResult result = setup.Run({"--run-for", "110"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_TRUE(Has(result.out, "MessageBox \"TTX Skimlo\": \"Abort ?\" [OK Cancel] -> OK"))
        << result.out;
    const std::map<std::string, std::string> files = setup.Files();
    EXPECT_GT(files.size(), 50u);
    EXPECT_EQ(files, expected);
    if (run == 0)
      first = files;
    else
      EXPECT_EQ(files, first);
  }
}

// The same recording with the settings for a service that sends its magazines in
// parallel and is not Czech: each page holds its own story, in UTF-8.
TEST(Program, ParallelServiceInUtf8WithItsSettings) {
  ProgramSetup setup({.air = "49.75=t42once:" + kRecording + "\n"}, "virtual",
                     "[GENERAL]\nOUTPUTDIR=%PAGES%\nMAGAZINES=auto\nTEXT=utf8\n"
                     "[VARS]\nFREQUENCE=49.75\n");
  const ProgramResult result = setup.Run({"--run-for", "110"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  const std::map<std::string, std::string> files = setup.Files();
  EXPECT_EQ(files, FilesOfTheRecording(TMagazineMode::Auto, TPageTextMode::Utf8));
  ASSERT_TRUE(files.count("CT1.104"));
  EXPECT_TRUE(Has(files.at("CT1.104"),
                  " Lib Dems focus on Oaten fall-out       \r\n"
                  " Liberal Democrats are assessing the    \r\n"))
      << files.at("CT1.104");
}

// Scripted input: the close question answered Cancel keeps the program running until
// --run-for closes it (the machine's clock counts from boot, the card's start-up
// included).
TEST(Program, ScriptedCloseWithCancelKeepsRunning) {
  ProgramSetup setup({}, "virtual", kBuildIni);
  const ProgramResult result =
      setup.Run({"--do", "wait 1000; close", "--answer", "cancel", "--run-for", "10"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  const size_t cancelled = result.out.find("\"Abort ?\" [OK Cancel] -> Cancel");
  ASSERT_NE(cancelled, std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"Abort ?\" [OK Cancel] -> OK", cancelled), std::string::npos)
      << result.out;
  EXPECT_TRUE(Has(result.out, "[00:00:10.000] MessageBox")) << result.out;
}

// The last line that shows the main window, without what follows it on the line (the
// dialog, when it is open).
std::string LastWindowLine(const std::string& out) {
  const size_t at = out.rfind("] Teletext Skimlo | ");
  if (at == std::string::npos) return "";
  std::string line = out.substr(at, out.find('\n', at) - at);
  return line.substr(0, line.find(" || "));
}

// From 45 MHz, between the channels of the CCIR plan, the fine search steps up 0.05 MHz
// every 300 ms and stops on the first step that shows a picture: 49.50, where the built-in
// station's capture range (49.75 MHz, 0.25 either way) begins and reception is noisy but
// holds video and teletext. OK stores it, and the program comes up on it next time.
TEST(Program, FineSearchFindsTheStationAndARestartComesUpOnIt) {
  ProgramSetup setup({}, "virtual", "[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=45\n");
  ProgramResult result =
      setup.Run({"--do", "click sbTuner; click cbFine; click btAutoUp; wait 40000; click btSet",
                 "--run-for", "50"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  std::string shown = LastWindowLine(result.out);
  EXPECT_TRUE(Has(shown, "paVideo=lime")) << shown;
  EXPECT_TRUE(Has(shown, "paTTX=lime")) << shown;
  EXPECT_TRUE(Has(shown, "stFreq=\"49.50\"")) << shown;
  const std::string ini = FileContents(setup.dir() + "ttxskimlo.ini");
  EXPECT_TRUE(Has(ini, "FREQUENCE=49.50\r\n")) << ini;

  // The tuner stands on the station from power-on; only the tuning a second after the
  // start tells whether the program keeps it: at 45 MHz the picture would go.
  result = setup.Run({"--run-for", "10"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  shown = LastWindowLine(result.out);
  EXPECT_TRUE(Has(shown, "paVideo=lime")) << shown;
  EXPECT_TRUE(Has(shown, "stFreq=\"49.50\"")) << shown;
}

// A disk too full at exit to take the configuration file: the old file stays whole,
// nothing is left beside it, and the program says so and ends with status 6. (The file
// size limit stands in for the full disk: the configuration, long with comments, cannot
// be written again, while the page files and the output, shorter, still can.)
TEST(Program, ConfigurationThatCannotBeSavedStaysWholeAndTheStatusSaysSo) {
  const std::string ini = kBuildIni + "; " + std::string(48 * 1024, '-') + "\n";
  ProgramSetup setup({}, "virtual", ini);
  const std::string before = FileContents(setup.dir() + "ttxskimlo.ini");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const rlimit small{32 * 1024, old.rlim_max};
  // The child keeps both: writes over the limit fail instead of ending it.
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const pid_t pid = setup.Start({"--run-for", "10"});
  setrlimit(RLIMIT_FSIZE, &old);
  const ProgramResult result = setup.Wait(pid);
  EXPECT_EQ(result.exitCode, TVornakMainForm::kSaveFailedExitCode) << result.out;
  EXPECT_TRUE(Has(result.out, "ttxskimlo: Unable to write to " + setup.dir() + "ttxskimlo.ini"))
      << result.out;
  EXPECT_EQ(FileContents(setup.dir() + "ttxskimlo.ini"), before);
  EXPECT_FALSE(std::filesystem::exists(setup.dir() + "~ttxskimlo.ini.tmp"));
  EXPECT_GT(setup.Files().size(), 5u);
}

// A script naming a control the program has not stops it before its window shows.
TEST(Program, ScriptWithAnUnknownControlStopsBeforeTheStart) {
  ProgramSetup setup({}, "virtual", kBuildIni);
  const ProgramResult result = setup.Run({"--do", "click sbTunr", "--run-for", "5"});
  EXPECT_EQ(result.exitCode, 2) << result.out;
  EXPECT_TRUE(Has(result.out, "--do: \"click sbTunr\": no control is named sbTunr")) << result.out;
  EXPECT_FALSE(Has(result.out, "Teletext Skimlo |")) << result.out;
}

}  // namespace
}  // namespace capturetest
