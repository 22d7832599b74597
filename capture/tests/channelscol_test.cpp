// The channel table: the field and line reading rules on small files, moving through a
// plan, an empty plan, and the table file that ships beside the program.
#include <Classes.hpp>
#include <SysUtils.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "channelscol.h"
#include "pc/testing/virtual_machine.h"

namespace {

// The decimal separator comes from the user's locale, which is the emulated PC's. Tests
// that depend on it boot a machine with one of these; the others run on a plain machine.
constexpr const char* kCommaLocale = "cs_CZ";
constexpr const char* kPointLocale = "en_US";

std::string WithLocale(const char* locale) {
  return std::string("Locale=") + locale + "\n";
}

class OnMachine : public testing::Test {
  pc::testing::VirtualMachine vm_;
};
using ChannelItem = OnMachine;
using ChannelFile = OnMachine;
using Channels = OnMachine;

// Builds a table from a file with this text, written into the test's working directory
// for the moment of loading.
std::unique_ptr<TChannels> Load(const std::string& text) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name =
      std::string("channels_") + info->test_suite_name() + "_" + info->name() + ".dta";
  std::ofstream(name, std::ios::binary) << text;
  auto table = std::make_unique<TChannels>(name);
  std::filesystem::remove(name);
  return table;
}

struct Channel {
  std::string band, name;
  Extended low, high, frequency;
  bool operator==(const Channel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Channel& c) {
  return out << c.band << "/" << c.name << " " << static_cast<double>(c.low) << " "
             << static_cast<double>(c.high) << " " << static_cast<double>(c.frequency);
}

// Every channel of one plan, read through the table's own operations.
std::vector<Channel> Plan(TChannels& table, bool oirt) {
  table.SetOirt(oirt);
  std::vector<Channel> plan;
  for (int k = 0; k < table.Count(); ++k) {
    table.SetIndex(k);
    plan.push_back({table.GetBand(), table.GetChannel(), table.LowLimit(), table.HighLimit(),
                    table.Frequency()});
  }
  return plan;
}

std::vector<std::string> Names(const std::vector<Channel>& plan) {
  std::vector<std::string> names;
  for (const Channel& c : plan) names.push_back(c.name);
  return names;
}

std::vector<std::string> Strings(std::unique_ptr<TMyStringList> list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->Count; ++i) out.push_back(list->Strings[i]);
  return out;
}

// ---- Fields ------------------------------------------------------------------------

struct FieldCase {
  const char* line;
  int pos;
  const char* field;
  int posAfter;
};

TEST(NextField, ReadsOneFieldAndStopsOnItsEnd) {
  pc::testing::VirtualMachine vm(WithLocale(kCommaLocale));
  const FieldCase cases[] = {
      {"I|R1-1", 1, "I", 2},       // stops on the separator that closed the field
      {"I|R1-1", 2, "R1", 5},      // a separator under the position is skipped
      {"I|R1-1", 5, "1", 6},       // ran to the end: left on the last character...
      {"I|R1-1", 6, "1", 6},       // ...which therefore reads again
      {"I|R1|", 5, "", 5},         // after a final separator every field is empty
      {"|I|x", 1, "I", 3},         // one leading separator is skipped
      {"||I", 1, "", 2},           // two leading separators: the first field is empty
      {"+I|x", 1, "", 1},          // a '+' under the position reads nothing
      {"I|4+", 2, "4+", 4},        // a field that reaches a final '+' keeps it...
      {"I|4+", 4, "", 4},          // ...and every further field is empty
      {"I|a+b", 2, "a+b", 5},      // a '+' inside a line is an ordinary character
      {" I |", 1, "I", 4},         // blanks are dropped wherever they stand
      {"|R 1|", 1, "R1", 5},       //
      {"|4 8 ,5|", 1, "48,5", 8},  //
      {"\tI|", 1, "\tI", 3},       // only the blank is dropped, not the tab
      {"|48.25|", 1, "48,25", 7},  // both marks become the locale's separator...
      {"|a.b,c|", 1, "a,b,c", 7},  // ...in names too
      {"", 1, "", 1},              // an empty line
      {"ab", 3, "", 3},            // a position off the line reads nothing
  };
  for (const FieldCase& c : cases) {
    int pos = c.pos;
    AnsiString field = "junk";
    NextField(c.line, pos, field);
    EXPECT_EQ(field, c.field) << '"' << c.line << "\" from " << c.pos;
    EXPECT_EQ(pos, c.posAfter) << '"' << c.line << "\" from " << c.pos;
  }
}

TEST(FieldToFloat, ConvertsWithTheLocaleOrGivesMinusOne) {
  pc::testing::VirtualMachine vm(WithLocale(kPointLocale));
  EXPECT_EQ(FieldToFloat("48.25"), 48.25L);
  EXPECT_EQ(FieldToFloat("862"), 862.0L);
  EXPECT_EQ(FieldToFloat("0"), 0.0L);
  for (const char* bad : {"", "abc", "48,25", "4+", "1e99999", "inf", "nan"})
    EXPECT_EQ(FieldToFloat(bad), -1.0L) << '"' << bad << '"';
}

TEST(FieldToFloat, PointAndCommaReadAlikeInEveryLocale) {
  for (const char* locale : {kPointLocale, kCommaLocale}) {
    pc::testing::VirtualMachine vm(WithLocale(locale));
    for (const char* written : {"|48.25|", "|48,25|", "|4 8 . 2 5|"}) {
      int pos = 1;
      AnsiString field;
      NextField(written, pos, field);
      EXPECT_EQ(FieldToFloat(field), 48.25L) << written << " in " << locale;
    }
  }
}

// ---- Records and lines ---------------------------------------------------------------

TEST_F(ChannelItem, ReadsTheTwoRecordsOfALine) {
  const AnsiString line = "I|R1|1|2|3|4|E2|5|6|7|8";
  int pos = 2;  // where the band name stopped
  TChannelItem oirt(line, pos);
  TChannelItem ccir(line, pos);
  EXPECT_EQ((Channel{oirt.FBand, oirt.FChannel, oirt.FLowLimit, oirt.FHighLimit, oirt.FFrequency}),
            (Channel{"I", "R1", 1, 2, 3}));
  EXPECT_EQ(oirt.FFourth, 4);
  EXPECT_EQ((Channel{ccir.FBand, ccir.FChannel, ccir.FLowLimit, ccir.FHighLimit, ccir.FFrequency}),
            (Channel{"I", "E2", 5, 6, 7}));
  EXPECT_EQ(ccir.FFourth, 8);
  EXPECT_TRUE(oirt.IsValid());
  EXPECT_TRUE(ccir.IsValid());
}

TEST_F(ChannelItem, AStartAtOneOrBelowContinuesAfterTheBand) {
  for (int start : {0, 1}) {
    int pos = start;
    TChannelItem item("III|R6-174-182-175.25-181.75", pos);
    EXPECT_EQ(item.FChannel, "R6");
    EXPECT_EQ(item.FFourth, 181.75L);
  }
}

TEST_F(ChannelItem, WithoutANameTheRecordTakesOneFieldLess) {
  const AnsiString line = "I||1|2|3|E4|5|6|7|8";
  int pos = 2;
  TChannelItem oirt(line, pos);
  TChannelItem ccir(line, pos);
  EXPECT_EQ(oirt.FLowLimit, -1);
  EXPECT_EQ(oirt.FFourth, 3);
  EXPECT_FALSE(oirt.IsValid());
  EXPECT_EQ(ccir.FChannel, "E4");
  EXPECT_TRUE(ccir.IsValid());
}

TEST_F(ChannelItem, ValidOnlyWithNamesAndFourPositiveNumbers) {
  struct {
    const char* line;
    bool valid;
  } const cases[] = {
      {"I|R1|1|2|3|4", true},  {"I|R1|1|2|3|0", false}, {"I|R1|0|2|3|4", false},
      {"I|R1|1|2|x|4", false}, {"I|R1|1|2|3|", false},  {"I| |1|2|3|4", false},
      {"||R1|1|2|3|4", false},
  };
  for (const auto& c : cases) {
    int pos = 0;
    EXPECT_EQ(TChannelItem(c.line, pos).IsValid(), c.valid) << c.line;
  }
}

// ---- Files ---------------------------------------------------------------------------

TEST_F(ChannelFile, DataStartsAtTheFirstLineOfBandI) {
  auto table = Load(
      "Channel table\n"
      "Band|Ch-Low-High-Vision-Sound|Ch-Low-High-Vision-Sound\n"
      "III|R9-1-2-3-4|E8-1-2-3-4\n"  // looks like data but comes before the start
      " I |R1-48.5-56.5-49.75-56.25|E2-47-54-48.25-53.75\n"
      "III|R6-174-182-175.25-181.75|E5-174-181-175.25-180.75\n");
  EXPECT_EQ(Names(Plan(*table, true)), (std::vector<std::string>{"R1", "R6"}));
  EXPECT_EQ(Names(Plan(*table, false)), (std::vector<std::string>{"E2", "E5"}));
}

TEST_F(ChannelFile, WithoutABandILineOnlyTheLastLineIsData) {
  auto table = Load(
      "II|R3-76-84-77.25-83.75|\n"
      "III|R6-174-182-175.25-181.75|E5-174-181-175.25-180.75\n"
      "IV|R21-470-478-471.25-477.75|21-470-478-471.25-476.75\n");
  EXPECT_EQ(Names(Plan(*table, true)), (std::vector<std::string>{"R21"}));
  EXPECT_EQ(Names(Plan(*table, false)), (std::vector<std::string>{"21"}));
}

TEST_F(ChannelFile, BandIOnTheLastLineIsNotSearchedFor) {
  // The search looks at every line but the last; the last is the start either way.
  auto table = Load("II|R3-76-84-77.25-83.75|\nI|R1-48.5-56.5-49.75-56.25|\n");
  EXPECT_EQ(Names(Plan(*table, true)), (std::vector<std::string>{"R1"}));
}

TEST_F(ChannelFile, ALineWithOnlyTheFirstPlan) {
  // Without a final separator the second record is built from the repeated last
  // character; with one, the second record is empty and dropped.
  auto open = Load("I|R1-1-2-3-4\n");
  EXPECT_EQ(Plan(*open, true), (std::vector<Channel>{{"I", "R1", 1, 2, 3}}));
  EXPECT_EQ(Plan(*open, false), (std::vector<Channel>{{"I", "4", 4, 4, 4}}));

  auto closed = Load("I|R1-1-2-3-4|\n");
  EXPECT_EQ(Plan(*closed, true), (std::vector<Channel>{{"I", "R1", 1, 2, 3}}));
  closed->SetOirt(false);
  EXPECT_EQ(closed->Count(), 0);
}

TEST_F(ChannelFile, ALineWithOnlyTheSecondPlan) {
  // An empty first name and three empty numbers leave the second part in place.
  auto table = Load("I|R1-1-2-3-4|E2-5-6-7-8\nI|---|E3-9-10-11-12\n");
  EXPECT_EQ(Names(Plan(*table, true)), (std::vector<std::string>{"R1"}));
  EXPECT_EQ(Plan(*table, false),
            (std::vector<Channel>{{"I", "E2", 5, 6, 7}, {"I", "E3", 9, 10, 11}}));
}

TEST_F(ChannelFile, IgnoredLinesAndDroppedRecords) {
  auto table = Load(
      "I|R1-1-2-3-4|E2-5-6-7-8\n"
      "+ a remark|R9-1-2-3-4|E9-1-2-3-4\n"
      "\n"
      "    \n"
      "||R8-1-2-3-4|E8-1-2-3-4\n"
      "I|R2-10-11-12-0|E3-13-14-15-16\n"   // a fourth number of 0 drops R2 alone
      "I|R3-20-21-x-23|E4-24-25-26-27+\n"  // letters drop R3, a kept final '+' drops E4
      "I|R4-30-31-32-33|E5-34-35-36-37\n");
  EXPECT_EQ(Names(Plan(*table, true)), (std::vector<std::string>{"R1", "R4"}));
  EXPECT_EQ(Names(Plan(*table, false)), (std::vector<std::string>{"E2", "E3", "E5"}));
}

TEST_F(ChannelFile, LineEndsAndTheEndOfText) {
  auto table = Load(std::string("Title\r\nI|R1-1-2-3-4|\rI|R2-5-6-7-8|\r\nI|R3-9-10-11-12|\n") +
                    '\0' + "I|R4-13-14-15-16|\n");
  EXPECT_EQ(Names(Plan(*table, true)), (std::vector<std::string>{"R1", "R2", "R3"}));
}

TEST_F(ChannelFile, AMissingFileRaisesTheFileOpenError) {
  // The dialog passes the full path, and the message carries it.
  const std::string path = std::filesystem::absolute("no_such_dir/channels.dta").string();
  try {
    TChannels table(path);
    FAIL() << "a table was built without its file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message, "Cannot open file " + path);
  }
}

// ---- Moving through a plan -----------------------------------------------------------

constexpr const char* kThreeChannels =
    "I|R1-48.5-56.5-49.75-56.25|E2-47-54-48.25-53.75\n"
    "I|R2-58-66-59.25-65.75|E3-54-61-55.25-60.75\n"
    "I|---|E4-61-68-62.25-67.75\n";

TEST_F(Channels, StartsOnTheFirstChannelOfTheSecondPlan) {
  auto table = Load(kThreeChannels);
  EXPECT_FALSE(table->FOirt);
  EXPECT_EQ(table->FIndex, 0);
  EXPECT_EQ(table->Count(), 3);
  EXPECT_EQ(table->GetChannel(), "E2");
  EXPECT_EQ(table->Frequency(), 48.25L);
  EXPECT_EQ(table->LowLimit(), 47.0L);
  EXPECT_EQ(table->HighLimit(), 54.0L);
}

TEST_F(Channels, SelectNearestPicksTheClosestAndATieGoesDown) {
  auto table = Load(kThreeChannels);  // 48.25, 55.25, 62.25
  const struct {
    Extended x;
    const char* channel;
  } cases[] = {
      {51.75L, "E2"}, {51.76L, "E3"}, {10, "E2"},     {900, "E4"},
      {48.25L, "E2"}, {55.25L, "E3"}, {62.25L, "E4"}, {58.75L, "E3"},
  };
  for (const auto& c : cases) {
    table->SetIndex(1);
    table->SelectNearest(c.x);
    EXPECT_EQ(table->GetChannel(), c.channel) << static_cast<double>(c.x);
  }
}

TEST_F(Channels, SelectByNameTakesTheFirstMatchOrTheLastChannel) {
  auto table = Load(
      "I|R1-1-2-3-4|E2-1-2-3-4\n"
      "III|R6-5-6-7-8|E5-5-6-7-8\n"
      "III|R7-9-10-11-12|E6-9-10-11-12\n"
      "IV|R21-13-14-15-16|21-13-14-15-16\n");
  table->SelectBand("III");
  EXPECT_EQ(table->GetChannel(), "E5");
  table->SelectBand("iii");  // names match exactly
  EXPECT_EQ(table->GetChannel(), "21");
  table->SelectChannel("E6");
  EXPECT_EQ(table->FIndex, 2);
  table->SelectChannel("E9");
  EXPECT_EQ(table->FIndex, 3);
}

TEST_F(Channels, NameListsHoldEachNameOnceAndLeaveTheLastChannelCurrent) {
  auto table = Load(
      "I|R1-1-2-3-4|E2-1-2-3-4\n"
      "I|R2-5-6-7-8|E3-5-6-7-8\n"
      "III|R6-9-10-11-12|E5-9-10-11-12\n"
      "I|R7-13-14-15-16|E6-13-14-15-16\n");
  EXPECT_EQ(Strings(std::unique_ptr<TMyStringList>(table->BandList())),
            (std::vector<std::string>{"I", "III"}));
  EXPECT_EQ(table->FIndex, 3);
  table->SetIndex(0);
  EXPECT_EQ(Strings(std::unique_ptr<TMyStringList>(table->ChannelList())),
            (std::vector<std::string>{"E2", "E3", "E5", "E6"}));
  EXPECT_EQ(table->FIndex, 3);
}

TEST_F(Channels, IndexStaysInsideThePlan) {
  auto table = Load(kThreeChannels);  // OIRT 2 channels, CCIR 3
  table->SetIndex(-5);
  EXPECT_EQ(table->FIndex, 0);
  table->SetIndex(99);
  EXPECT_EQ(table->FIndex, 2);
  table->SetOirt(true);  // the smaller plan: its last channel becomes current
  EXPECT_TRUE(table->FOirt);
  EXPECT_EQ(table->FIndex, 1);
  EXPECT_EQ(table->GetChannel(), "R2");
  table->SetOirt(false);
  EXPECT_EQ(table->GetChannel(), "E3");
}

TEST(FindString, ExactAndFromTheFront) {
  TMyStringList list;
  for (const char* s : {"I", "III", "iii", "III"}) list.Add(s);
  int index = 7;
  EXPECT_TRUE(list.FindString("III", index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(list.FindString("iii", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.FindString("II", index));
  EXPECT_EQ(index, -1);
}

// ---- An empty plan -------------------------------------------------------------------

// Every answer about the current channel, as the tuner dialog asks for them.
void ExpectNoChannel(TChannels& table) {
  EXPECT_EQ(table.GetBand(), "");
  EXPECT_EQ(table.GetChannel(), "");
  EXPECT_EQ(table.Frequency(), 0);
  EXPECT_EQ(table.LowLimit(), 0);
  EXPECT_EQ(table.HighLimit(), 0);
}

TEST_F(Channels, AnEmptyPlanAnswersSafely) {
  // An empty file, a file without data, and a file whose lines give no valid record of
  // the second plan: the selected plan is empty in all three.
  for (const char* text : {"", "Title only\n", "I|R1-1-2-3-4|\n"}) {
    SCOPED_TRACE(text);
    auto table = Load(text);
    EXPECT_EQ(table->Count(), 0);
    ExpectNoChannel(*table);  // as created, before any move

    table->SelectBand("I");
    table->SelectChannel("E2");
    EXPECT_EQ(table->FIndex, 0);  // no channel matched, nothing moved
    table->SetIndex(3);
    EXPECT_EQ(table->FIndex, -1);  // clamped into an empty range: no channel
    table->SelectNearest(100);
    EXPECT_EQ(table->FIndex, -1);
    ExpectNoChannel(*table);
    EXPECT_TRUE(Strings(std::unique_ptr<TMyStringList>(table->BandList())).empty());
    EXPECT_TRUE(Strings(std::unique_ptr<TMyStringList>(table->ChannelList())).empty());
  }
}

TEST_F(Channels, LeavingAnEmptyPlanSelectsTheFirstChannel) {
  auto table = Load("I|R1-1-2-3-4|\nII|R3-5-6-7-8|\n");
  table->SetIndex(0);
  EXPECT_EQ(table->FIndex, -1);
  table->SetOirt(true);
  EXPECT_EQ(table->GetChannel(), "R1");
}

// ---- The shipped table ---------------------------------------------------------------

// A run of channels of one band in the real plans: consecutive numbers, each channel
// `width` MHz wide, the vision carrier 1.25 MHz above its lower limit.
struct Run {
  const char* band;
  const char* prefix;
  int first, last;
  Extended low, width;
};

std::vector<Channel> Expand(std::initializer_list<Run> runs) {
  std::vector<Channel> plan;
  for (const Run& r : runs)
    for (int n = r.first; n <= r.last; ++n) {
      const Extended low = r.low + (n - r.first) * r.width;
      plan.push_back({r.band, r.prefix + std::to_string(n), low, low + r.width, low + 1.25L});
    }
  return plan;
}

const std::vector<Channel> kOirt = Expand({
    {"I", "R", 1, 1, 48.5L, 8},
    {"I", "R", 2, 2, 58, 8},
    {"II", "R", 3, 5, 76, 8},
    {"III", "R", 6, 12, 174, 8},
    {"IV", "R", 21, 34, 470, 8},
    {"V", "R", 35, 69, 582, 8},
});
const std::vector<Channel> kCcir = Expand({
    {"I", "E", 2, 4, 47, 7},
    {"III", "E", 5, 12, 174, 7},
    {"IV", "", 21, 34, 470, 8},
    {"V", "", 35, 69, 582, 8},
});

TEST(ShippedTable, HoldsBothPlansCompleteInEveryLocale) {
  ASSERT_EQ(kOirt.size(), 61u);
  ASSERT_EQ(kCcir.size(), 60u);
  for (const char* locale : {kPointLocale, kCommaLocale}) {
    pc::testing::VirtualMachine vm(WithLocale(locale));
    TChannels table(SHIPPED_CHANNEL_TABLE);
    EXPECT_EQ(Plan(table, true), kOirt) << "in " << locale;
    EXPECT_EQ(Plan(table, false), kCcir) << "in " << locale;
  }
}

TEST(ShippedTable, PlansAscendWithUniqueNames) {
  pc::testing::VirtualMachine vm;
  TChannels table(SHIPPED_CHANNEL_TABLE);
  for (bool oirt : {true, false}) {
    const std::vector<Channel> plan = Plan(table, oirt);
    // The tuner dialog picks a channel by its position in the channel list.
    const std::vector<std::string> names =
        Strings(std::unique_ptr<TMyStringList>(table.ChannelList()));
    EXPECT_EQ(names, Names(plan));
    for (size_t k = 0; k < plan.size(); ++k) {
      if (k > 0) {
        EXPECT_LT(plan[k - 1].frequency, plan[k].frequency) << plan[k];
      }
      EXPECT_LT(plan[k].low, plan[k].frequency) << plan[k];
      EXPECT_LT(plan[k].frequency, plan[k].high) << plan[k];
    }
  }
  table.SetOirt(true);
  EXPECT_EQ(Strings(std::unique_ptr<TMyStringList>(table.BandList())),
            (std::vector<std::string>{"I", "II", "III", "IV", "V"}));
  table.SetOirt(false);
  EXPECT_EQ(Strings(std::unique_ptr<TMyStringList>(table.BandList())),
            (std::vector<std::string>{"I", "III", "IV", "V"}));
}

}  // namespace
