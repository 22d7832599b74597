#include <gtest/gtest.h>

#include "SysUtils.hpp"

namespace {

// Integers are read as the original library reads them: decimal, or hexadecimal after
// "$" or "0x"; hexadecimal fills 32 bits and wraps into the sign.
TEST(StrToIntDef, DecimalAndHexadecimal) {
  struct Case {
    const char* text;
    int expected;  // -7 is the default, so it marks a rejected text
  };
  const Case cases[] = {
      {"0", 0},
      {"20", 20},
      {"-1", -1},
      {"+5", 5},
      {"  42", 42},
      {"0x1A5", 0x1A5},
      {"0X1a5", 0x1A5},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"", -7},
      {" ", -7},
      {"42 ", -7},
      {"4 2", -7},
      {"0x", -7},
      {"$", -7},
      {"1.5", -7},
      {"abc", -7},
      {"2147483648", -7},
      {"$100000000", -7},
      {"0x1G", -7},
      {"--1", -7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrToIntDef(c.text, -7), c.expected) << '"' << c.text << '"';
}

TEST(StrToInt, RejectsWithTheLibraryMessage) {
  EXPECT_EQ(StrToInt("$7F"), 127);
  try {
    StrToInt("12a");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'12a' is not a valid integer value");
  }
}

TEST(FileNames, PathAndNameSplitAtTheLastSeparator) {
  EXPECT_EQ(ExtractFilePath("C:\\TTX\\ttxskimlo.exe"), "C:\\TTX\\");
  EXPECT_EQ(ExtractFileName("C:\\TTX\\ttxskimlo.exe"), "ttxskimlo.exe");
  EXPECT_EQ(ExtractFilePath("/opt/ttx/ttxskimlo"), "/opt/ttx/");
  EXPECT_EQ(ExtractFilePath("C:x.ini"), "C:");
  EXPECT_EQ(ExtractFilePath("x.ini"), "");
}

// The extension starts at the last dot of the name, not of a folder.
TEST(FileNames, ChangeFileExtReplacesOrAppends) {
  EXPECT_EQ(ChangeFileExt("C:\\TTX\\ttxskimlo.exe", ".ini"), "C:\\TTX\\ttxskimlo.ini");
  EXPECT_EQ(ChangeFileExt("/opt/ttx/ttxskimlo", ".ini"), "/opt/ttx/ttxskimlo.ini");
  EXPECT_EQ(ChangeFileExt("/opt/ttx.d/ttxskimlo", ".ini"), "/opt/ttx.d/ttxskimlo.ini");
  EXPECT_EQ(ChangeFileExt("a.tar.gz", ".ini"), "a.tar.ini");
}

}  // namespace
