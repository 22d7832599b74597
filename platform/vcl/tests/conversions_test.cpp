/*
 * Checks the library's locale-dependent conversions of numbers and times, plus a few integer and
 * text helpers. LocaleTest sets LC_ALL through Use and then calls GetFormatSettings, so
 * DecimalSeparator and the other format globals follow the new locale. TearDown restores the old
 * LC_ALL and reads the settings again, so later tests start from the original separator. The
 * MachineLocale test shows that a machine profile's Locale line overrides LC_NUMERIC and that each
 * new machine sets the separator afresh. Each float or time call depends on the separator in force
 * when it runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SysUtils.hpp"
#include "pc/testing/virtual_machine.h"

namespace {

// Selects a user locale through the environment for one test and restores it after.
class LocaleTest : public ::testing::Test {
 protected:
  // Records whether LC_ALL was set and copies its text, because a later setenv may invalidate the
  // pointer getenv returned.
  void SetUp() override {
    const char* old = std::getenv("LC_ALL");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
  }
  void TearDown() override {
    if (hadOld_)
      setenv("LC_ALL", old_.c_str(), 1);
    else
      unsetenv("LC_ALL");
    // Without this second read, the next test would start with this test's last separator.
    GetFormatSettings();
  }
  void Use(const char* locale) {
    setenv("LC_ALL", locale, 1);
    // Reads the settings right after setting LC_ALL, so the new locale reaches the format globals
    // before the test converts anything.
    GetFormatSettings();
  }

 private:
  // Built before SetUp runs; because its profile gives no locale, the environment decides the
  // separators.
  pc::testing::BareMachine vm_;  // its profile names no locale
  bool hadOld_ = false;
  std::string old_;
};

TEST_F(LocaleTest, SeparatorsComeFromTheStandInsOwnTable) {
  struct Case {
    const char* locale;
    char decimal;
  };
  // The central European locales give a comma, and the English, C and POSIX ones give a period.
  // Suffixes such as .UTF-8 or @euro change nothing, and an unknown name falls back to C.
  const Case cases[] = {
      {"cs_CZ.UTF-8", ','}, {"sk_SK", ','},      {"de_DE.UTF-8", ','}, {"fr_FR", ','},
      {"pl_PL", ','},       {"hu_HU@euro", ','}, {"en_US.UTF-8", '.'}, {"en_GB", '.'},
      {"C", '.'},           {"POSIX", '.'},      {"xx_YY", '.'},  // unknown: C
  };
  for (const Case& c : cases) {
    Use(c.locale);
    EXPECT_EQ(static_cast<char>(DecimalSeparator), c.decimal) << c.locale;
  }
}

// The machine's own locale comes before the environment's, and is read by every
// machine anew.
TEST(MachineLocale, ComesBeforeTheEnvironment) {
  setenv("LC_NUMERIC", "en_US", 1);
  {
    pc::testing::BareMachine vm("Locale=de_DE\n");
    EXPECT_EQ(static_cast<char>(DecimalSeparator), ',');
    // The second machine must set the separator anew rather than keep this '#'.
    DecimalSeparator = '#';
  }
  {
    pc::testing::BareMachine vm("Locale=en_GB.UTF-8\n");
    EXPECT_EQ(static_cast<char>(DecimalSeparator), '.');
  }
  // Removed so the variable does not reach later tests in this process.
  unsetenv("LC_NUMERIC");
}

// Only the current locale's mark is accepted, and blanks around the number are allowed.
TEST_F(LocaleTest, StrToFloatReadsTheLocaleMarkOnly) {
  Use("cs_CZ.UTF-8");
  EXPECT_EQ(StrToFloat(" 48,25 "), 48.25L);
  EXPECT_THROW(StrToFloat("48.25"), EConvertError);
  Use("en_US");
  EXPECT_EQ(StrToFloat("48.25"), 48.25L);
  try {
    StrToFloat("48,25");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'48,25' is not a valid floating point value");
  }
}

TEST_F(LocaleTest, StrToFloatAcceptsNumbersAndRejectsTheRest) {
  Use("C");
  struct Case {
    const char* text;
    bool ok;
    long double value;
  };
  // In the C locale, a sign, a missing integer or fraction part and an exponent are accepted. A
  // blank text, a lone dot, a dangling exponent, trailing characters, a doubled sign and an
  // exponent out of range are all rejected.
  const Case cases[] = {
      {"0", true, 0},    {"-1.5", true, -1.5L}, {"+2", true, 2},         {".5", true, 0.5L},
      {"7.", true, 7},   {"1e3", true, 1000},   {"2.5E-1", true, 0.25L}, {"", false, 0},
      {"  ", false, 0},  {".", false, 0},       {"1e", false, 0},        {"12a", false, 0},
      {"1 2", false, 0}, {"--1", false, 0},     {"1e99999", false, 0},
  };
  for (const Case& c : cases) {
    // The -99 marks an untouched result. The value is checked only after a successful parse.
    Extended v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(LocaleTest, FloatsAreWrittenWithTheLocaleMark) {
  Use("de_DE");
  EXPECT_EQ(FloatToStrF(49.75L, ffFixed, 15, 2), "49,75");
  // The thousands groups use a period because de_DE's decimal mark is the comma.
  EXPECT_EQ(FloatToStrF(1234567.5L, ffNumber, 15, 1), "1.234.567,5");
  EXPECT_EQ(FormatFloat("0.00", 855.25L), "855,25");
  EXPECT_EQ(FloatToStr(0.5L), "0,5");
  Use("en_GB");
  EXPECT_EQ(FormatFloat("0.00", 48.0L), "48.00");
  EXPECT_EQ(FormatFloat("#,##0.0", -1234.56L), "-1,234.6");
  EXPECT_EQ(FormatFloat("0.##", 2.5L), "2.5");
  EXPECT_EQ(FormatFloat("0", 2.5L), "2");  // round half to even, as printf does
  // ffGeneral with 15 digits shows 1e20 in exponent form. ffExponent pads the exponent to two
  // digits, so -0.125 gives -1.250E-01.
  EXPECT_EQ(FloatToStrF(1e20L, ffGeneral, 15, 0), "1E+20");
  EXPECT_EQ(FloatToStrF(-0.125L, ffExponent, 4, 2), "-1.250E-01");
}

TEST_F(LocaleTest, StrToTimeReadsHoursMinutesSeconds) {
  Use("cs_CZ");
  EXPECT_EQ(StrToTime("0:10:0"), EncodeTime(0, 10, 0, 0));
  EXPECT_DOUBLE_EQ(StrToTime("0:10:0") * 24 * 60, 10.0);
  // The ",5" after the seconds becomes 5 milliseconds, not half a second.
  EXPECT_EQ(StrToTime("23:59:59,5"), EncodeTime(23, 59, 59, 5));
  EXPECT_EQ(StrToTime("1:30"), EncodeTime(1, 30, 0, 0));
  EXPECT_EQ(StrToTime("12:00 AM"), EncodeTime(0, 0, 0, 0));
  EXPECT_EQ(StrToTime("1:05 pm"), EncodeTime(13, 5, 0, 0));
  // Each of these fails with the same message form: a lone number, hour 24, minute 60, four parts,
  // letters, and an hour above 12 with PM.
  for (const char* bad : {"", "10", "24:00", "1:60", "1:2:3:4", "a:b", "13:00 PM"}) {
    try {
      StrToTime(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, std::string("'") + bad + "' is not a valid time");
    }
  }
}

TEST(IntegerText, HexAndDecimal) {
  // The digit count is a minimum: 0xF pads to 00F, while 0x12345 keeps all five digits.
  EXPECT_EQ(IntToHex(0x1A5, 3), "1A5");
  EXPECT_EQ(IntToHex(0xF, 3), "00F");
  EXPECT_EQ(IntToHex(0x12345, 3), "12345");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(CompareText("Abc", "aBC"), 0);
}

}  // namespace
