// The machine profile and the registry file: what they accept, and that every fault
// names the file, the line and the problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/clock.h"
#include "pc/profile.h"
#include "pc/regedit.h"
#include "pc/testing/virtual_machine.h"

namespace {

using pc::testing::MakeTempDir;
using pc::testing::WriteFile;

// Gives each test a fresh temporary folder laid out like a machine folder, so that paths in a
// profile resolve against it and nothing outlives the test.
class ProfileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    // A registry holding only its header line and an empty system32 folder let a profile that
    // names them pass the existence checks that MissingFilesAndFoldersAreNamed shows Load makes.
    WriteFile(dir_ + "/system.reg", "REGEDIT4\n");
    std::filesystem::create_directories(dir_ + "/system32");
  }
  // Removes the whole folder, including the profiles and logs that tests wrote into it.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string ini() const { return dir_ + "/machine.ini"; }

  std::string dir_;
};

TEST_F(ProfileFiles, TheDefaultMachineParses) {
  // The default profile is copied beside the temporary files, so its relative paths resolve
  // against dir_ rather than DEFAULT_MACHINE_DIR, as the next checks on system_dir and registry
  // show.
  WriteFile(ini(), pc::ReadTextFile(DEFAULT_MACHINE_DIR "/machine.ini"));
  pc::Profile profile = pc::Profile::Load(ini());
  EXPECT_EQ(profile.windows(), pc::WindowsFamily::NT);
  EXPECT_EQ(profile.clock(), pc::ClockMode::Real);
  // With no Start key the profile has no start time.
  EXPECT_FALSE(profile.start().has_value());
  EXPECT_EQ(profile.system_dir(), dir_ + "/system32");
  EXPECT_EQ(profile.registry(), dir_ + "/system.reg");
  // Get returns the raw text of a value; only the registry parses it into a number.
  EXPECT_EQ(profile.Get("Card", "Base"), "0xD0000");
  EXPECT_EQ(profile.Get("Air", "49.75"), "builtin");

  pc::Registry registry = pc::Registry::Load(DEFAULT_MACHINE_DIR "/system.reg");
  // Key paths are found whatever their letter case: this lowercase path and the mixed-case one
  // below reach keys of the same file.
  const pc::RegKey* service =
      registry.Find("hkey_local_machine\\system\\currentcontrolset\\services\\TELE");
  ASSERT_NE(service, nullptr);
  // Value names are matched without regard to case as well.
  EXPECT_EQ(service->Find("imagepath")->text, "System32\\drivers\\tele.sys");
  const pc::RegKey* parameters =
      registry.Find("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele\\Parameters");
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(parameters->Find("Base")->dword, 0xD0000u);
  // A dword value keeps its type alongside the parsed number, here 10.
  EXPECT_EQ(parameters->Find("IRQ")->type, pc::kRegDword);
  EXPECT_EQ(parameters->Find("IRQ")->dword, 10u);
}

// What the machine's parts read, for the checks of the sections that belong to them.
const std::vector<pc::ProfileSection> kPartSections = {{"Card", /*numbered=*/true},
                                                       {"Air", false, /*anyKey=*/true}};
// Keys the parts declare with the kind their values must parse as; Check rejects a key of a part
// section that is not listed here.
const std::vector<pc::ProfileKey> kPartKeys = {{"Card", "Base", pc::ValueKind::Integer},
                                               {"Card", "Tuned", pc::ValueKind::Number}};

TEST_F(ProfileFiles, NumberedSectionsAndWindowsPathsResolveBesideTheProfile) {
  // As a Windows editor saves it: a byte order mark and CR LF line ends.
  WriteFile(ini(),
            "\xEF\xBB\xBF[machine]\r\nwindows=95\r\nSYSTEMDIR=.\\system32\r\n"
            "Start=2024-02-29 23:59:59\r\n"
            "Locale=cs_CZ\r\n[Card2]\r\nBase=0xC8000\r\n[Card]\r\n[Air]\r\nanything=x\r\n");
  // Load reads past the byte order mark and the CR at each line end; otherwise [machine] would be
  // an unknown section and every value would end in CR.
  pc::Profile profile = pc::Profile::Load(ini());
  EXPECT_EQ(profile.windows(), pc::WindowsFamily::Win95);
  EXPECT_EQ(profile.system_dir(), dir_ + "/system32");
  EXPECT_EQ(profile.locale(), "cs_CZ");
  // 2024-02-29 is 19782 days after 1970-01-01 and 23:59:59 is 86399 seconds into the day; the sum
  // times 1000000 gives the start in microseconds.
  EXPECT_EQ(*profile.start(), (19782LL * 86400 + 86399) * 1000000);
  // Passes because Card is declared numbered, so Card2 is allowed, and Air accepts any key.
  profile.Check(kPartSections, kPartKeys);
  // The name is matched without regard to case, numbered sections count as the same name, and the
  // result keeps file order, so Card2 comes first.
  const auto cards = profile.SectionsNamed("card");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0]->name, "Card2");
  EXPECT_EQ(cards[1]->name, "Card");
  EXPECT_EQ(profile.Get("Card2", "Base"), "0xC8000");
}

// One faulty file and the message it must give, shared by the profile and registry suites.
struct BadFile {
  const char* text;
  const char* message;  // what follows "<path>:"
};

// Takes the fixture as well, so each case gets its own folder.
class BadProfile : public ProfileFiles, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadProfile, StopsWithFileLineAndProblem) {
  WriteFile(ini(), GetParam().text);
  try {
    // Check runs after Load, so a case fails whichever of the two finds its fault.
    pc::Profile::Load(ini()).Check(kPartSections, kPartKeys);
    // Reached only when neither call threw.
    FAIL() << "accepted: " << GetParam().text;
  } catch (const pc::ConfigError& error) {
    EXPECT_EQ(std::string(error.what()), ini() + ":" + GetParam().message);
  }
}

// Line numbers count blank lines, as in the Start case, and a repeated key or section names the
// line of its first use; Air and Machine are not numbered, so Air2 and Machine2 are unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadProfile,
    ::testing::Values(
        BadFile{"[Machine]\n[Printer]\n", "2: unknown section [Printer]"},
        BadFile{"[Machine]\nWindos=NT\n", "2: unknown key Windos in [Machine]"},
        BadFile{"Windows=NT\n", "1: key Windows comes before any section"},
        BadFile{"[Machine]\nWindows NT\n", "2: expected key=value, found \"Windows NT\""},
        BadFile{"[Machine]\nClock=real\nClock=virtual\n",
                "3: key Clock again in [Machine] (first at line 2)"},
        BadFile{"[Machine]\n[machine]\n", "2: section [machine] again (first at line 1)"},
        BadFile{"[Machine\n", "1: a section header lacks its ']'"},
        BadFile{"[Machine]\nWindows=98\n", "2: Windows must be NT or 95, not \"98\""},
        BadFile{"[Machine]\nClock=fast\n", "2: Clock must be real or virtual, not \"fast\""},
        BadFile{"[Machine]\n\nStart=2026-02-30 08:00:00\n",
                "3: Start must be a date and time as 2026-12-16 08:00:00, not "
                "\"2026-02-30 08:00:00\""},
        BadFile{"[Machine]\nLocale=czech\n",
                "2: Locale must look like cs_CZ or en_US.UTF-8, not \"czech\""},
        BadFile{"[Card]\nBase=ten\n", "2: the value of Base (\"ten\") is not an integer"},
        BadFile{"[Card]\nTuned=abc\n", "2: the value of Tuned (\"abc\") is not a number"},
        BadFile{"[Card]\nIRQ=5\n", "2: unknown key IRQ in [Card]"},
        BadFile{"[Air2]\n", "1: unknown section [Air2]"},
        BadFile{"[Machine2]\n", "1: unknown section [Machine2]"}));

// Paths in the profile are resolved in the profile's folder and must exist when Load runs.
TEST_F(ProfileFiles, MissingFilesAndFoldersAreNamed) {
  WriteFile(ini(), "[Machine]\nRegistry=nothing.reg\n");
  EXPECT_THROW(
      {
        try {
          pc::Profile::Load(ini());
        } catch (const pc::ConfigError& error) {
          EXPECT_EQ(std::string(error.what()),
                    ini() + ":2: file " + dir_ + "/nothing.reg named by Registry does not exist");
          // Rethrown so that EXPECT_THROW also sees the error after its message was checked.
          throw;
        }
      },
      pc::ConfigError);
  // Backslashes are taken as folder separators here too, and neither windows/system nor the logs
  // folder exists in the temporary folder.
  WriteFile(ini(), "[Machine]\nSystemDir=windows\\system\n");
  EXPECT_THROW(pc::Profile::Load(ini()), pc::ConfigError);
  WriteFile(ini(), "[Machine]\nDebugLog=logs\\debug.txt\n");
  EXPECT_THROW(pc::Profile::Load(ini()), pc::ConfigError);
  // Names the host refuses to look up are bad values too, for every kind of path.
  const std::string tooLong(5000, 'x');
  for (const char* key : {"Registry", "SystemDir", "DebugLog"}) {
    WriteFile(ini(), "[Machine]\n" + std::string(key) + "=" + tooLong + "\n");
    EXPECT_THROW(pc::Profile::Load(ini()), pc::ConfigError) << key;
  }
}

TEST_F(ProfileFiles, ABadProfileStopsTheProgramWithOneLine) {
  WriteFile(ini(), "[Machine]\nClock=virtual\nWindos=NT\n");
  // Boot does not throw: it exits with code 1. The pattern is anchored at both ends, so the
  // message must be exactly one line, and the brackets are escaped because they are regex syntax.
  EXPECT_EXIT(pc::Machine::Boot(ini()), ::testing::ExitedWithCode(1),
              "^" + ini() + ":3: unknown key Windos in \\[Machine\\]\n$");
  // Overwrites the header from SetUp, so the registry named on the next line fails on its first
  // line.
  WriteFile(dir_ + "/system.reg", "REGEDIT5\n");
  WriteFile(ini(), "[Machine]\nRegistry=system.reg\n");
  EXPECT_EXIT(pc::Machine::Boot(ini()), ::testing::ExitedWithCode(1),
              "system.reg:1: the file must begin with the line REGEDIT4");
}

TEST(Registry, ReadsEveryKindOfValue) {
  // The key name ends in a backslash, yet Find reaches it without one; a trailing backslash on the
  // Bytes line continues its hex list on the next line.
  pc::Registry registry = pc::Registry::Parse(
      "x.reg",
      "REGEDIT4\n\n; a comment\n[HKEY_LOCAL_MACHINE\\Software\\Test\\]\n@=\"default\"\n"
      "\"Quote\"=\"say \\\"hi\\\" C:\\\\dir\"\n\"Bytes\"=hex:01,ab,\\\n  ff\n"
      "\"Path\"=hex(2):25,00\n\"Count\"=dword:ffffffff\n\"Hex4\"=hex(4):78,56,34,12\n");
  const pc::RegKey* key = registry.Find("HKEY_LOCAL_MACHINE\\Software\\Test");
  ASSERT_NE(key, nullptr);
  // The empty name finds the value written as @.
  EXPECT_EQ(key->Find("")->text, "default");
  EXPECT_EQ(key->Find("quote")->text, "say \"hi\" C:\\dir");
  EXPECT_EQ(key->Find("Bytes")->data, (std::vector<uint8_t>{0x01, 0xAB, 0xFF}));
  EXPECT_EQ(key->Find("Bytes")->type, pc::kRegBinary);
  EXPECT_EQ(key->Find("Path")->type, pc::kRegExpandSz);
  EXPECT_EQ(key->Find("Path")->text, "%");
  EXPECT_EQ(key->Find("Count")->dword, 0xFFFFFFFFu);
  EXPECT_EQ(key->Find("Hex4")->type, pc::kRegDword);
  // The four hex(4) bytes are read low byte first: 78,56,34,12 gives 0x12345678.
  EXPECT_EQ(key->Find("Hex4")->dword, 0x12345678u);
}

// Parse takes the file name and its text directly, so these cases need no folder.
class BadRegistry : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadRegistry, StopsWithFileLineAndProblem) {
  try {
    // The name given here is the one that begins every message.
    pc::Registry::Parse("sys.reg", GetParam().text);
    FAIL() << "accepted: " << GetParam().text;
  } catch (const pc::ConfigError& error) {
    EXPECT_EQ(std::string(error.what()), std::string("sys.reg:") + GetParam().message);
  }
}

// A type number too large to read is reported as an unknown type, a dword must have all eight hex
// digits, and value names that differ only in case count as the same name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRegistry,
    ::testing::Values(
        BadFile{"", "1: the file must begin with the line REGEDIT4"},
        BadFile{"Windows Registry Editor Version 5.00\n",
                "1: the file must begin with the line REGEDIT4"},
        BadFile{"REGEDIT4\n\"A\"=\"b\"\n", "2: a value before any [key]"},
        BadFile{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X\n", "2: a key lacks its ']'"},
        BadFile{"REGEDIT4\n[HKLM\\X]\n", "2: unknown root key in [HKLM\\X]"},
        BadFile{"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\X]\n", "2: deleting keys is not supported"},
        BadFile{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=dword:10\n",
                "3: a dword value needs 8 hex digits, not \"10\""},
        BadFile{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=\"open\n",
                "3: a string lacks its closing quote"},
        BadFile{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=hex:0g\n", "3: \"0g\" is not a hex byte"},
        BadFile{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=hex(100000000000000000):01\n",
                "3: unknown value type \"hex(100000000000000000)\""},
        BadFile{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=hex(4):01,02\n",
                "3: a hex(4) value needs 4 bytes"},
        BadFile{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=qword:1\n",
                "3: unknown value \"qword:1\""},
        BadFile{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\nA=\"1\"\n",
                "3: expected \"Name\"=value or [key], found \"A=\"1\"\""},
        BadFile{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=\"1\"\n\"a\"=\"2\"\n",
                "4: value \"a\" given twice"}));

}  // namespace
