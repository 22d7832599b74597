// A user's mistakes in the capture program's settings and in the machine under it: those
// that work, but not as meant, are said once and the program runs as its settings say;
// those that would write page files outside their folder, or over another program's, stop
// it before it starts.
#include <gtest/gtest.h>

#include <chrono>

#include "user_machine.h"

namespace mistakes {
namespace {

const std::string kCapture = TTXSKIMLO_PROGRAM;
constexpr int kRefused = 6;

struct Case {
  const char* name;
  std::string settings;  // ttxskimlo.ini; %DIR% stands for the machine's folder
  std::string said;      // said exactly once on the output
  int status;
  std::string file;  // a page file there at the end, relative to the machine's folder
  std::string (*store)(const std::string&) = nullptr;  // how a Windows editor saved it
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const std::string kPages = "[GENERAL]\nOUTPUTDIR=%DIR%pages/\n";
const std::string kTuned = "[VARS]\nFREQUENCE=49.75\n";

std::string Utf16(const std::string& text) {
  std::string wide = "\xFF\xFE";
  for (char c : text) wide += std::string{c, '\0'};
  return wide;
}

const Case kCases[] = {
    // Tuned to 0.00 MHz without a word.
    {"FrequencyMissing", kPages, "FREQUENCE is missing in [VARS] of ", 0, ""},
    {"FrequencyNotANumber", kPages + "[VARS]\nFREQUENCE=ARD\n",
     "FREQUENCE=ARD in [VARS] of %DIR%ttxskimlo.ini is no number: the card is tuned to 0.00 MHz", 0,
     ""},
    {"FrequencyWithADecimalComma", kPages + "[VARS]\nFREQUENCE=49,75\n",
     "FREQUENCE=49,75 in [VARS] of %DIR%ttxskimlo.ini is no number: the decimal separator here "
     "is '.': the card is tuned to 0.00 MHz",
     0, ""},
    // Files beside the folder.
    {"OutputDirWithoutSeparator", "[GENERAL]\nOUTPUTDIR=%DIR%pages\n" + kTuned,
     "OUTPUTDIR=%DIR%pages does not end in a path separator: page files are named "
     "\"%DIR%pagesCT1.100\" and so on, beside the folder",
     0, "pagesCT1.100"},
    // Page files outside their folder, or hidden.
    {"PrefixWithASeparator", kPages + "PREFIX=../CT1\n" + kTuned,
     "PREFIX=../CT1 holds a path separator", kRefused, ""},
    {"PrefixGoingUp", kPages + "PREFIX=..\n" + kTuned, "PREFIX=.. holds \"..\"", kRefused, ""},
    {"PrefixEmpty", kPages + "PREFIX=\n" + kTuned, "PREFIX is empty", kRefused, ""},
    // Saved by Windows editors.
    {"SettingsInUtf8WithItsMark", kPages + "PREFIX=BBC\n" + kTuned, "", 0, "pages/BBC.100",
     [](const std::string& text) { return "\xEF\xBB\xBF" + text; }},
    {"SettingsInUtf16", kPages + "PREFIX=BBC\r\n" + kTuned, "", 0, "pages/BBC.100", Utf16},
};

std::string Expand(std::string text, const UserMachine& machine) {
  for (size_t at; (at = text.find("%DIR%")) != std::string::npos;)
    text.replace(at, 5, machine.Path(""));
  return text;
}

class SettingMistake : public testing::TestWithParam<Case> {};

TEST_P(SettingMistake, IsSaidOnceAndEndsWithItsStatus) {
  const Case& c = GetParam();
  UserMachine machine;
  std::filesystem::create_directories(machine.Path("pages"));
  const std::string settings = Expand(c.settings, machine);
  machine.files["ttxskimlo.ini"] = c.store ? c.store(settings) : settings;
  machine.files["channels.dta"] = Contents(SHIPPED_CHANNEL_TABLE);
  // Long enough for the card to start and the first pages to be written.
  const Ended run = machine.RunProgram(
      kCapture, {"--headless", "--machine", "%DIR%machine.ini", "--run-for", "12"});
  EXPECT_EQ(run.status, c.status) << run.out.substr(0, 4000);
  if (!c.said.empty()) {
    const std::string said = Expand(c.said, machine);
    const size_t at = run.out.find(said);
    EXPECT_NE(at, std::string::npos) << said << "\n" << run.out.substr(0, 4000);
    EXPECT_EQ(at, run.out.rfind(said)) << run.out.substr(0, 4000);
  }
  if (!c.file.empty()) {
    EXPECT_TRUE(std::filesystem::exists(machine.Path(c.file))) << run.out.substr(0, 4000);
  }
}

INSTANTIATE_TEST_SUITE_P(Mistakes, SettingMistake, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The card's line in the profile is not the one its driver was told in the registry: the
// card's interrupts reach nobody, which the machine says once.
TEST(SettingMistake, CardLineOtherThanTheDriversIsSaid) {
  UserMachine machine;
  std::string& profile = machine.files["machine.ini"];
  profile.replace(profile.find("IRQ=10"), 6, "IRQ=11");
  machine.files["ttxskimlo.ini"] = Expand(kPages + kTuned, machine);
  std::filesystem::create_directories(machine.Path("pages"));
  // The card interrupts once its firmware runs, some seconds after the start.
  const Ended run = machine.RunProgram(
      kCapture, {"--headless", "--machine", "%DIR%machine.ini", "--run-for", "12"});
  const std::string said =
      "ntoskrnl: irq 11 of the card at D0000 ([Card] of the profile): nobody cared, no driver "
      "connected that line (lines connected: 10)";
  EXPECT_NE(run.out.find(said), std::string::npos) << run.out.substr(0, 4000);
  EXPECT_EQ(run.out.find(said), run.out.rfind(said));
}

// A second program on the same folder and prefix does not start while the first runs; once
// the first has died, another starts.
TEST(SettingMistake, SecondProgramOnTheSamePagesDoesNotStart) {
  // Each program on a machine of its own (the files of a running one stay as they are),
  // both with the first one's page folder.
  UserMachine machine, other;
  std::filesystem::create_directories(machine.Path("pages"));
  const std::string settings = Expand(kPages + kTuned, machine);
  machine.files["ttxskimlo.ini"] = settings;
  other.files["ttxskimlo.ini"] = settings;
  const std::string lock = machine.Path("pages/CT1-running.lock");
  const pid_t first = machine.Start(kCapture, {"--headless", "--machine", "%DIR%machine.ini"});
  // It holds the lock once its lock file is there.
  ASSERT_TRUE(AppearsWithin(lock, std::chrono::seconds(60)));
  const Ended second =
      other.RunProgram(kCapture, {"--headless", "--machine", "%DIR%machine.ini", "--run-for", "3"});
  EXPECT_EQ(second.status, kRefused) << second.out.substr(0, 4000);
  EXPECT_NE(
      second.out.find("Another capture program writes the CT1 pages in " + machine.Path("pages/") +
                      " (it holds " + lock + "): this one does not start"),
      std::string::npos)
      << second.out.substr(0, 4000);
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  const Ended third =
      other.RunProgram(kCapture, {"--headless", "--machine", "%DIR%machine.ini", "--run-for", "3"});
  EXPECT_EQ(third.status, 0) << third.out.substr(0, 4000);
  // After a normal end the folder holds page files only.
  EXPECT_FALSE(std::filesystem::exists(lock));
}

}  // namespace
}  // namespace mistakes
