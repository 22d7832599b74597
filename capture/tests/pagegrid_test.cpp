// The grid a Level 1 decoder shows: what each spacing attribute does to its own cell and
// to the cells after it, hold mosaics, double height, the header row; and the picture
// document made of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "latincharset.h"
#include "packets.h"
#include "pagegrid.h"
#include "pagepicture.h"
#include "pc/testing/virtual_machine.h"

namespace {

using testpackets::Row;
constexpr auto CodesRow = testpackets::Codes;

// A cell in short: its letter, or #n (contiguous) or %n (separated) for a mosaic of
// sextants n; then foreground/background, and F, C, D for flash, conceal, double height.
std::string Describe(const TGridCell& cell) {
  std::string text;
  if (cell.mosaic)
    text = (cell.separated ? "%" : "#") + std::to_string(cell.mosaic);
  else
    AppendUtf8(text, cell.letter);
  text += ":" + std::to_string(cell.foreground) + "/" + std::to_string(cell.background);
  if (cell.flash) text += "F";
  if (cell.conceal) text += "C";
  if (cell.doubleHeight) text += "D";
  return text;
}

class PageGrid : public ::testing::Test {
 protected:
  TPageGrid Decode(std::vector<DecodedPacket> rows, DecodedPacket header = testpackets::Header()) {
    rows.insert(rows.begin(), header);
    const TSubPage sub(0x1A5, 0, static_cast<int>(rows.size()), rows.data());
    return DecodeSubPage(sub);
  }

 private:
  pc::testing::VirtualMachine vm_;  // subpages are stamped on its clock
};

TEST_F(PageGrid, SpacingAttributesActAtOrAfterTheirCell) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      {"new and black background at their cell, colours after it",
       {0x01, 0x1D, 'A', 0x1C, 'B'},
       {" :7/0", " :1/1", "A:1/1", " :1/0", "B:1/0"}},
      {"black foreground", {0x04, 0x1D, 0x00, 'k'}, {" :7/0", " :4/4", " :4/4", "k:0/4"}},
      {"mosaics, and capitals that blast through them",
       {0x12, 0x21, 0x7F, 'A', 0x35, 0x02, 0x21},
       {" :7/0", "#1:2/0", "#63:2/0", "A:2/0", "#21:2/0", " :2/0", "!:2/0"}},
      {"separated and contiguous at their cell",
       {0x17, 0x1A, 0x7F, 0x19, 0x7F},
       {" :7/0", " :7/0", "%63:7/0", " :7/0", "#63:7/0"}},
      {"hold shows the latest mosaic in the old colour; release after its cell",
       {0x11, 0x1E, 0x7F, 0x12, 0x1F, 0x08},
       {" :7/0", " :1/0", "#63:1/0", "#63:1/0", "#63:2/0", " :2/0"}},
      {"a held mosaic keeps its separation; a change of mode forgets it",
       {0x11, 0x1E, 0x1A, 0x7F, 0x19, 0x01, 0x13},
       {" :7/0", " :1/0", " :1/0", "%63:1/0", "%63:1/0", "%63:1/0", " :1/0"}},
      {"a change of size forgets the held mosaic",
       {0x11, 0x1E, 0x7F, 0x0D, 0x08, 0x0C},
       {" :7/0", " :1/0", "#63:1/0", "#63:1/0", " :1/0D", " :1/0F"}},
      {"conceal at its cell until a colour",
       {0x18, 'A', 0x02, 'B'},
       {" :7/0C", "A:7/0C", " :7/0C", "B:2/0"}},
      {"flash after its cell, steady at its cell",
       {0x08, 'A', 0x09, 'B'},
       {" :7/0", "A:7/0F", " :7/0", "B:7/0"}},
  };
  for (const Case& c : cases) {
    const TPageGrid grid = Decode({CodesRow(1, c.codes)});
    const TGridRow& row = grid.rows[1];
    std::vector<std::string> cells;
    for (size_t i = 0; i < c.cells.size(); ++i) cells.push_back(Describe(row.cells[i]));
    EXPECT_EQ(cells, c.cells) << c.what;
  }
}

// Double height takes the row below, which is not shown; rows 23 and 24 have no row of
// their own below, and a covered row doubles nothing.
TEST_F(PageGrid, DoubleHeightCoversTheRowBelow) {
  const TPageGrid grid = Decode({CodesRow(2, {0x0D, 'T'}), Row(3, "hidden"), CodesRow(3, {0x0D}),
                                 CodesRow(23, {0x0D, 'x'}), Row(5, "plain")});
  EXPECT_TRUE(grid.rows[2].doubleHeight);
  EXPECT_EQ(Describe(grid.rows[2].cells[1]), "T:7/0D");
  EXPECT_TRUE(grid.rows[3].covered);
  EXPECT_FALSE(grid.rows[3].doubleHeight);
  EXPECT_FALSE(grid.rows[4].covered);
  EXPECT_FALSE(grid.rows[23].doubleHeight);
  EXPECT_FALSE(grid.rows[24].covered);
  EXPECT_FALSE(grid.rows[6].covered);
  EXPECT_TRUE(grid.rows[5].received);
  EXPECT_FALSE(grid.rows[7].received);
}

// The header row as stored: the page number where the page address is, then its text;
// its national option applies to every row, its subcode is the subpage's.
TEST_F(PageGrid, HeaderGivesNumberSubcodeAndNationalCharacters) {
  DecodedPacket header = testpackets::PageHeader(0x1A5, 0x0314, "Ceefax <&>");
  header.Data[7] = testpackets::Ham(8);  // C14: the German option
  const TPageGrid grid = Decode({Row(1,
                                     "Stra\x7E"
                                     "e [x]")},
                                header);
  EXPECT_EQ(grid.subcode, 0x0314);
  EXPECT_EQ(GridRowWords(grid.rows[0]), "P1A5 Ceefax <&>");
  EXPECT_EQ(GridRowWords(grid.rows[1]), "Straße ÄxÜ");
}

// What a row says: letters only, mosaics and concealed letters are blanks.
TEST_F(PageGrid, RowWordsLeaveOutMosaicsAndConcealedText) {
  const TPageGrid grid = Decode({CodesRow(1, {' ', 'A', 0x11, 0x7F, 0x7F, 0x07, 'b', ' ', ' ', 'c',
                                              0x18, 's', 'e', 'c', 0x02, 'd', ' '})});
  EXPECT_EQ(GridRowWords(grid.rows[1]), "A b c d");
}

// The picture: every row but the covered one, characters from the broadcast escaped,
// one shape per mosaic pattern, reloading itself.
TEST_F(PageGrid, PictureEscapesTheBroadcastAndLeavesCoveredRowsOut) {
  const TPageGrid grid = Decode(
      {Row(1, "<b>&\"'"), CodesRow(2, {0x0D, 0x11, 0x7F, 0x7F, 0x1A, 0x7F}), Row(3, "UNDER")});
  const AnsiString html = PagePictureHtml("CT1 <1A5>", 0x1A5, {grid});
  EXPECT_NE(html.find("<title>CT1 &lt;1A5&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("<i>&lt;</i><i>b</i><i>&gt;</i><i>&amp;</i><i>&quot;</i><i>&#39;</i>"),
            std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("<i>U</i><i>N</i>"), std::string::npos);
  size_t rows = 0;
  for (size_t at = 0; (at = html.find("<div class=\"r", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(rows, 24u);
  EXPECT_NE(html.find("<path id=\"m63\" "), std::string::npos);
  EXPECT_NE(html.find("<path id=\"m127\" "), std::string::npos);
  EXPECT_EQ(html.find("id=\"m1\""), std::string::npos);
  EXPECT_NE(html.find("<meta http-equiv=\"refresh\" content=\"5\">"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
}

// The digest tells every change below the header, in any field of any cell, and not the
// header's clock.
TEST_F(PageGrid, DigestChangesWithEveryFieldBelowTheHeader) {
  const TPageGrid grid = Decode({Row(1, "Weather"), CodesRow(2, {0x11, 0x7F})});
  const size_t digest = GridDigest(grid);
  const std::vector<void (*)(TPageGrid&)> kChanges = {
      [](TPageGrid& g) { g.rows[1].cells[0].letter = U'w'; },
      [](TPageGrid& g) { g.rows[24].cells[39].letter = U'\uFFFD'; },
      [](TPageGrid& g) { g.rows[2].cells[1].mosaic ^= 1; },
      [](TPageGrid& g) { g.rows[2].cells[1].separated = true; },
      [](TPageGrid& g) { g.rows[1].cells[3].foreground = kRed; },
      [](TPageGrid& g) { g.rows[1].cells[3].background = kBlue; },
      [](TPageGrid& g) { g.rows[1].cells[3].flash = true; },
      [](TPageGrid& g) { g.rows[1].cells[3].conceal = true; },
      [](TPageGrid& g) { g.rows[1].cells[3].doubleHeight = true; },
      [](TPageGrid& g) { g.rows[5].received = true; },
      [](TPageGrid& g) { g.subcode = 1; },
      // Two changes that a digest adding cells up would not tell.
      [](TPageGrid& g) { std::swap(g.rows[1].cells[0], g.rows[1].cells[1]); },
  };
  for (size_t i = 0; i < kChanges.size(); ++i) {
    TPageGrid changed = grid;
    kChanges[i](changed);
    EXPECT_NE(GridDigest(changed), digest) << "change " << i;
  }
  TPageGrid newClock = grid;
  newClock.rows[0].cells[39].letter = U'9';
  EXPECT_EQ(GridDigest(newClock), digest);
}

}  // namespace
