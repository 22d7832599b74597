#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "IniFiles.hpp"
#include "pc/testing/virtual_machine.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return vm_.Path(name); }
  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Put(const std::string& name, const std::string& text) const {
    pc::testing::WriteFile(Path(name), text);
  }

  pc::testing::BareMachine vm_;
};

TEST_F(IniFileTest, MissingFileSectionOrKeyReadsTheDefault) {
  TIniFile missing(Path("none.ini"));
  EXPECT_EQ(missing.ReadString("GENERAL", "PREFIX", "CT1"), "CT1");
  EXPECT_EQ(missing.ReadInteger("GENERAL", "CHANNEL", -1), -1);
  EXPECT_FALSE(missing.SectionExists("GENERAL"));
  EXPECT_FALSE(std::filesystem::exists(Path("none.ini")));  // reading creates nothing

  Put("a.ini", "[GENERAL]\r\nCHANNEL=3\r\nEMPTY=\r\n");
  TIniFile ini(Path("a.ini"));
  EXPECT_EQ(ini.ReadInteger("VARS", "CHANNEL", 9), 9);
  EXPECT_EQ(ini.ReadInteger("GENERAL", "LEFT", 20), 20);
  // A key that is there with no value is an empty text, not the default.
  EXPECT_EQ(ini.ReadString("GENERAL", "EMPTY", "x"), "");
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndValuesLoseBlanksAndQuotes) {
  Put("a.ini",
      "; settings\n[ general ]\n  Prefix =  CT2  \nOutputDir=\"C:\\pages\\\"\n"
      "Quoted=' x '\nHalf=\"x\n[General]\nPREFIX=second section is never read\n");
  TIniFile ini(Path("a.ini"));
  EXPECT_EQ(ini.ReadString("GENERAL", "PREFIX", ""), "CT2");
  EXPECT_EQ(ini.ReadString("General", "outputdir", ""), "C:\\pages\\");
  EXPECT_EQ(ini.ReadString("GENERAL", "QUOTED", ""), " x ");
  EXPECT_EQ(ini.ReadString("GENERAL", "HALF", ""), "\"x");
  EXPECT_TRUE(ini.ValueExists("general", "prefix"));
  TStringList keys;
  ini.ReadSection("GENERAL", &keys);
  ASSERT_EQ(keys.Count, 4);
  EXPECT_EQ(keys[0], "Prefix");
}

TEST_F(IniFileTest, NumbersFallBackToTheDefaultWhenTheyDoNotRead) {
  Put("a.ini", "[V]\nDEC=-20\nHEX=0x10\nDOLLAR=$1f\nBAD=12px\nF=48.25\nFBAD=48,25\nB=1\nB0=0\n");
  TIniFile ini(Path("a.ini"));
  EXPECT_EQ(ini.ReadInteger("V", "DEC", 0), -20);
  EXPECT_EQ(ini.ReadInteger("V", "HEX", 0), 16);
  EXPECT_EQ(ini.ReadInteger("V", "DOLLAR", 0), 31);
  EXPECT_EQ(ini.ReadInteger("V", "BAD", 5), 5);
  DecimalSeparator = '.';
  EXPECT_EQ(ini.ReadFloat("V", "F", 0), 48.25);
  EXPECT_EQ(ini.ReadFloat("V", "FBAD", 7), 7);
  DecimalSeparator = ',';
  EXPECT_EQ(ini.ReadFloat("V", "FBAD", 7), 48.25);
  EXPECT_TRUE(ini.ReadBool("V", "B", false));
  EXPECT_FALSE(ini.ReadBool("V", "B0", true));
}

// Every write is on disk when it returns; what it does not touch stays as it was.
TEST_F(IniFileTest, WritesGoToDiskAtOnceAndKeepTheRest) {
  TIniFile ini(Path("new.ini"));
  ini.WriteInteger("VARS", "LEFT", 20);
  EXPECT_EQ(Contents("new.ini"), "[VARS]\r\nLEFT=20\r\n");
  ini.WriteString("vars", "Left", "35");
  ini.WriteInteger("VARS", "TOP", -4);
  ini.WriteString("GENERAL", "PREFIX", "CT1");
  EXPECT_EQ(Contents("new.ini"), "[VARS]\r\nLeft=35\r\nTOP=-4\r\n\r\n[GENERAL]\r\nPREFIX=CT1\r\n");

  Put("kept.ini", "; mine\n[A]\nX=1\n\n[B]\nY=2\n");
  TIniFile kept(Path("kept.ini"));
  kept.WriteString("A", "Z", "3");
  EXPECT_EQ(Contents("kept.ini"), "; mine\r\n[A]\r\nX=1\r\nZ=3\r\n\r\n[B]\r\nY=2\r\n");
  kept.DeleteKey("A", "X");
  kept.EraseSection("B");
  EXPECT_EQ(Contents("kept.ini"), "; mine\r\n[A]\r\nZ=3\r\n\r\n");
  EXPECT_EQ(kept.ReadString("A", "Z", ""), "3");
}

// Windows editors save UTF-8 with a byte order mark, or UTF-16: both read as the plain
// file does, and a write keeps the file as it was stored.
TEST_F(IniFileTest, ByteOrderMarkedFilesReadAndAreWrittenBackAsStored) {
  auto utf16 = [](const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
  };
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> store;
  } kStored[] = {
      {"utf8.ini", [](const std::string& text) { return "\xEF\xBB\xBF" + text; }},
      {"utf16.ini", utf16},
  };
  for (const auto& stored : kStored) {
    Put(stored.name, stored.store("[GENERAL]\r\nPREFIX=BBC\r\n"));
    TIniFile ini(Path(stored.name));
    EXPECT_EQ(ini.ReadString("GENERAL", "PREFIX", "CT1"), "BBC") << stored.name;
    ini.WriteInteger("VARS", "LEFT", 20);
    EXPECT_EQ(Contents(stored.name),
              stored.store("[GENERAL]\r\nPREFIX=BBC\r\n\r\n[VARS]\r\nLEFT=20\r\n"))
        << stored.name;
  }
  // A character beyond ASCII goes through UTF-16 and back.
  Put("wide.ini", utf16("[A]\r\n") + std::string("X\0=\0\x0D\x01\r\0\n\0", 10));
  TIniFile wide(Path("wide.ini"));
  EXPECT_EQ(wide.ReadString("A", "X", ""), "\xC4\x8D");  // U+010D in UTF-8
  wide.WriteString("A", "Y", "1");
  EXPECT_EQ(Contents("wide.ini"), utf16("[A]\r\n") + std::string("X\0=\0\x0D\x01\r\0\n\0", 10) +
                                      utf16("Y=1\r\n").substr(2));
  // Cut short in its last character, the file is still UTF-16: a write keeps every other
  // value as it read (the half character reads as U+FFFD).
  Put("cut.ini", utf16("[A]\r\nX=1\r\nZ=2").substr(0, 2 + 2 * 13 - 1));
  TIniFile cut(Path("cut.ini"));
  EXPECT_EQ(cut.ReadString("A", "Z", ""), "\xEF\xBF\xBD");
  cut.WriteString("A", "Y", "3");
  EXPECT_EQ(cut.ReadString("A", "X", ""), "1");
  EXPECT_EQ(cut.ReadString("A", "Y", ""), "3");
  EXPECT_EQ(cut.ReadString("A", "Z", ""), "\xEF\xBF\xBD");
}

TEST_F(IniFileTest, FailedWriteNamesTheFile) {
  const std::string name = Path("no_such_dir") + "\\x.ini";
  TIniFile ini(name);
  try {
    ini.WriteInteger("VARS", "LEFT", 1);
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message, "Unable to write to " + name);
  }
}

// A folder where the file should be reads as no file, and a write to it fails.
TEST_F(IniFileTest, FolderInPlaceOfTheFileReadsAsMissingAndRefusesWrites) {
  std::filesystem::create_directory(Path("folder.ini"));
  TIniFile ini(Path("folder.ini"));
  EXPECT_EQ(ini.ReadInteger("VARS", "OIRT", 7), 7);
  EXPECT_THROW(ini.WriteInteger("VARS", "OIRT", 1), EIniFileException);
}

// As on Windows, a bare file name lies in the Windows folder (the system folder's parent).
TEST_F(IniFileTest, BareNameLiesInTheWindowsFolder) {
  TIniFile ini("win.ini");
  ini.WriteString("Desktop", "Wallpaper", "(None)");
  EXPECT_EQ(Contents("win.ini"), "[Desktop]\r\nWallpaper=(None)\r\n");
}

// A write replaces the file in one step where the family can rename over a file; the 95
// family cannot, and the old file goes first. Either way nothing is left beside it.
TEST(IniFileFamilies, WritesReplaceTheFileOnEitherFamily) {
  for (const char* family : {"Windows=NT\n", "Windows=95\n"}) {
    pc::testing::BareMachine vm(family);
    pc::testing::WriteFile(vm.Path("a.ini"), "[A]\r\nX=1\r\n");
    TIniFile ini(vm.Path("a.ini"));
    ini.WriteString("A", "X", "2");
    ini.WriteString("A", "Y", "3");
    EXPECT_EQ(ini.ReadString("A", "X", ""), "2") << family;
    EXPECT_EQ(ini.ReadString("A", "Y", ""), "3") << family;
    EXPECT_FALSE(std::filesystem::exists(vm.Path("~a.ini.tmp"))) << family;
  }
}

}  // namespace
