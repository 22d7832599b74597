// Page files: the lines this service reads, the escape forms of control characters, and
// errors that name the file and line.
#include "air/programme.h"
#include "air/tti.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Tti, ReadsSubpagesStatusCycleRowsAndLinks) {
  const std::string text =
      "DE,Weather\r\n"
      "CT,12,T\r\n"
      "PS,C000\r\n"
      "PN,30101\r\n"
      "SC,0001\r\n"
      "OL,1,\x1b"
      "CHello\r\n"
      "OL,3,\x83"
      "raw control\n"  // LF alone, as some editors leave it
      "FL,100,200,300,400,8ff,0\r\n"
      "PN,30102\r\n"
      "SC,0002\r\n"
      "PS,8000\r\n"
      "OL, 5,spaced row number\r\n"
      "OL,28,coded enhancement data\r\n"
      "RE,0\r\n";
  auto page = air::ParseTti(text, "P301.tti");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->number, 0x301);
  EXPECT_EQ(page->description, "Weather");
  EXPECT_EQ(page->cycleSeconds, 12);
  EXPECT_TRUE(page->cycleTimed);
  ASSERT_EQ(page->subpages.size(), 2u);
  const auto& first = page->subpages[0];
  EXPECT_EQ(first.subcode, 1);
  EXPECT_EQ(first.status, 0xC000);
  EXPECT_EQ(first.rows.at(1).substr(0, 6), "\x03Hello");
  EXPECT_EQ(first.rows.at(1).size(), 40u);
  EXPECT_EQ(first.rows.at(3).substr(0, 4), "\x03raw");
  ASSERT_TRUE(first.links);
  EXPECT_EQ(*first.links, (std::array<int, 6>{0x100, 0x200, 0x300, 0x400, 0x8FF, 0x8FF}));
  const auto& second = page->subpages[1];
  EXPECT_EQ(second.status, 0x8000);
  EXPECT_EQ(second.rows.at(5).substr(0, 6), "spaced");
  EXPECT_EQ(second.rows.count(28), 0u);
}

// UTF-8 letters take the codes of the page's national option; letters the option lacks
// lose their accent.
TEST(Tti, ConvertsUtf8ForTheNationalOption) {
  struct Case {
    const char* status;
    const char* utf8;
    std::string codes;
  } cases[] = {
      {"8180", "Počasí: řeka Úpa",
       "Po\x40"
       "as\x5E: \x5F"
       "eka Upa"},
      {"8180", "ůťžýéáěúš", "\x24\x5B\x5C\x5D\x60\x7B\x7C\x7D\x7E"},
      {"8180", "kůň", "k\x24n"},
      {"8000", "£5 č",
       "\x23"
       "5 c"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("PS,") + c.status + "\nPN,100\nOL,2," + c.utf8 + "\n";
    auto page = air::ParseTti(text, "x.tti");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->subpages[0].rows.at(2).substr(0, c.codes.size()), c.codes) << c.utf8;
  }
}

TEST(Tti, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"PN,100\nOL,x,text\n", "p.tti:2: bad row number"},
      {"DE,a\nPN,90001\n", "p.tti:2: page number 900 out of 100 to 8FF"},
      {"PN,1G0\n", "p.tti:1: bad page number"},
      {"OL,1,text\n", "p.tti:1: OL before the first PN line"},
      {"PN,100\nthis is not a page file\n", "p.tti:2: not a page file line"},
      {"PN,100\nFL,100,200\n", "p.tti:2: expected six links"},
      {"PN,100\nCT,x,T\n", "p.tti:2: bad cycle time"},
      {"DE,only a description\n", "p.tti: no page number"},
  };
  for (const Case& c : cases) {
    auto page = air::ParseTti(c.text, "p.tti");
    ASSERT_FALSE(page) << c.text;
    EXPECT_EQ(page.error().rfind(c.message, 0), 0u) << page.error() << " for " << c.text;
  }
  auto missing = air::LoadTti("no/such/file.tti");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "no/such/file.tti: cannot open the page file");
}

// A folder of page files (tests/data/tti): files in either case of ".tti", rows written
// "OL, 5," holding UTF-8; a file with a broken line is reported with its place and leaves
// that page out of the folder, not the whole folder.
TEST(Tti, LoadsAFolderLeavingOutBrokenFiles) {
  const std::string folder = AIR_TEST_DATA "/tti";
  std::vector<std::string> skipped;
  auto pages = air::LoadTtiFolder(folder, skipped);
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 3u);
  EXPECT_EQ((*pages)[0]->number, 0x100);
  EXPECT_EQ((*pages)[1]->number, 0x200);
  EXPECT_EQ((*pages)[2]->number, 0x300);
  ASSERT_EQ((*pages)[1]->subpages.size(), 2u);
  EXPECT_EQ((*pages)[1]->subpages[1].rows.at(5).substr(0, 5), "Z\x5Etra");
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0].rfind(folder + "/P888-Broken.tti:4: bad page status \"C000OL,24,", 0), 0u)
      << skipped[0];
  EXPECT_EQ(skipped[1], folder + "/p400Gallery.tti:4: bad page status \"XXX0\"");
}

TEST(Tti, FolderWithoutGoodPagesIsAnError) {
  std::vector<std::string> skipped;
  auto missing = air::LoadTtiFolder("/no/such/folder", skipped);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "/no/such/folder: no such folder of page files");
  const auto empty = std::filesystem::temp_directory_path() / "air-empty-pages";
  std::filesystem::create_directories(empty);
  auto none = air::LoadTtiFolder(empty.string(), skipped);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), empty.string() + ": no page file that can be sent");
}

}  // namespace
