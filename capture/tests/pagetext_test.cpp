/*
 * Tests the plain-text rendering of teletext subpages and pages. RenderSubPage turns a subpage's
 * rows into 24 lines, each ended by CR LF, in a single-byte form by default and in UTF-8 with
 * TPageTextMode::Utf8. In UTF-8, the header's control nibble picks the national option, and mosaic
 * cells become sextant characters. Each test builds a subpage from packets through Sub or
 * Utf8Line, renders it, and splits the result with Lines. RenderPage joins the subpages in subpage
 * order, and PageFileName joins a directory, a prefix and three hex digits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "packets.h"
#include "pagetext.h"
#include "pc/testing/virtual_machine.h"

namespace {

using testpackets::Header;
using testpackets::Odd;
using testpackets::Row;

const std::string kCrLf = "\r\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each CR LF ends a line, so start reaches text.size() only when the text ends with one; for
  // example "a\r\nb" gives {"a"} with start at 3, not 5, and the check below fails.
  for (size_t end; (end = text.find(kCrLf, start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text ends without CR LF";
  return lines;
}

// A default header is put in as row 0, so the row count is rows.size() plus one, and an empty list
// gives a subpage that holds only its header.
std::unique_ptr<TSubPage> Sub(int sub, std::vector<DecodedPacket> rows) {
  rows.insert(rows.begin(), Header());
  return std::make_unique<TSubPage>(0x100, sub, static_cast<int>(rows.size()), rows.data());
}

// Subpages are stamped on the emulated clock.
class PageText : public ::testing::Test {
  pc::testing::VirtualMachine vm;
};

// Lines for rows that came are expected padded to 40 columns, while lines for rows that never came
// are expected empty.
std::string Pad(const std::string& s) {
  return s + std::string(40 - s.size(), ' ');
}

TEST_F(PageText, TwentyFourLinesWithMissingRowsEmptyAndRepeatedRowsReplaced) {
  std::unique_ptr<TSubPage> s =
      Sub(1, {Row(5, "first"), Row(1, "top"), Row(24, "bottom"), Row(5, "second"),
              Row(26, "enhancement"), Row(27, "links")});
  // Rows arrive out of order and row 5 comes twice; each row lands on line row minus one, and the
  // later row 5 replaces the earlier one.
  const std::vector<std::string> lines = Lines(RenderSubPage(s.get()));
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], Pad("top"));
  EXPECT_EQ(lines[4], Pad("second"));
  EXPECT_EQ(lines[6], "");  // row 7 never came
  EXPECT_EQ(lines[23], Pad("bottom"));
  for (int i : {1, 2, 3, 5}) EXPECT_EQ(lines[i], "") << i;
  // The header row (row 0) and rows 26, 27 are not written.
  std::string empty;
  for (int i = 0; i < 24; ++i) empty += kCrLf;
  // A subpage with only a header still gives 24 lines, each of them just CR LF.
  EXPECT_EQ(RenderSubPage(Sub(1, {}).get()), empty);
}

// Each row: the codes as received, and the line expected.
TEST_F(PageText, ControlCodesMosaicsAndNationalCharacters) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    std::string line;
  };
  const Case cases[] = {
      {"mosaic run blanked until an alpha colour",
       {0x12, 'A', 'B', 'C', 0x01, 'D', 'E'},
       "     DE"},
      {"every control code is a space", {0x00, 0x0D, 0x1B, 0x1F, 'x'}, "    x"},
      {"mosaic run to the end of the row", {'a', 0x17, 'b', 'c'}, "a   "},
      {"alpha colour 0x07 ends a run, 0x08 and 0x18 do not",
       {0x10, 'a', 0x08, 'b', 0x18, 'c', 0x07, 'd'},
       "       d"},
      {"national characters",
       {0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E, 0x23, 'A'},
       "\xF9\xE8\x9D\x9E\xFD"
       "i"
       "\xF8\xE9\xE1\xEC\xFA\x9A#A"},
      {"a blanked cell is a space, not a national character", {0x11, 0x5B}, "  "},
  };
  for (const Case& c : cases) {
    DecodedPacket row = Row(3, "");
    // Codes fill the row from column 0 with odd parity; the columns after them keep what Row(3,
    // "") put there.
    for (size_t i = 0; i < c.codes.size(); ++i) row.Data[i] = Odd(c.codes[i]);
    const std::vector<std::string> lines = Lines(RenderSubPage(Sub(1, {row}).get()));
    ASSERT_EQ(lines.size(), 24u);
    // Row 3 is the third line, index 2.
    EXPECT_EQ(lines[2], Pad(c.line)) << c.what;
  }
}

// A row of the given codes (the rest spaces) as row 3 of a subpage whose header carries
// the control nibble C11 to C14, rendered in UTF-8.
std::string Utf8Line(const std::vector<int>& codes, int control = 0) {
  DecodedPacket header = Header();
  // Bit 0 of the nibble is C11 and bits 1 to 3 are C12 to C14; the nibble is stored hamming-coded
  // in header byte 7.
  header.Data[7] = testpackets::Ham(control);
  DecodedPacket row = Row(3, "");
  for (size_t i = 0; i < codes.size(); ++i) row.Data[i] = Odd(codes[i]);
  const DecodedPacket records[] = {header, row};
  TSubPage sub(0x100, 0, 2, records);
  const std::vector<std::string> lines = Lines(RenderSubPage(&sub, TPageTextMode::Utf8));
  // A wrong line count yields a marker string instead of an out-of-range index, so the comparison
  // fails rather than the test.
  return lines.size() == 24 ? lines[2] : "(not 24 lines)";
}

// The thirteen codes a national option replaces, in each option the header names with
// C12 C13 C14 (C11, the serial bit, set or not, changes nothing).
TEST_F(PageText, Utf8WritesTheNationalOptionOfTheHeader) {
  const std::vector<int> national = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
                                     0x60, 0x7B, 0x7C, 0x7D, 0x7E, 'A',  0x7F};
  struct Case {
    int c12c13c14;  // as the standard's table writes the three bits
    const char* subset;
    std::string line;
  };
  const Case cases[] = {
      {0b000, "English", "£$@←½→↑#—¼‖¾÷A■"},
      {0b001, "German", "#$§ÄÖÜ^_°äöüßA■"},
      {0b010, "Swedish, Finnish, Hungarian", "#¤ÉÄÖÅÜ_éäöåüA■"},
      {0b011, "Italian", "£$é°ç→↑#ùàòèìA■"},
      {0b100, "French", "éïàëêùî#èâôûçA■"},
      {0b101, "Portuguese, Spanish", "ç$¡áéíóú¿üñèàA■"},
      {0b110, "Czech, Slovak", "#ůčťžýířéáěúšA■"},
      {0b111, "unassigned: English", "£$@←½→↑#—¼‖¾÷A■"},
  };
  for (const Case& c : cases) {
    // For example, German (0b001) gives c12 = 0, c13 = 0, c14 = 1, so the nibble is 8 or 9
    // depending on C11.
    const int c12 = c.c12c13c14 >> 2 & 1, c13 = c.c12c13c14 >> 1 & 1, c14 = c.c12c13c14 & 1;
    for (int c11 : {0, 1})
      EXPECT_EQ(Utf8Line(national, c11 | c12 << 1 | c13 << 2 | c14 << 3),
                c.line + std::string(25, ' '))
          << c.subset;
  }
  // A damaged control byte: English.
  DecodedPacket header = Header();
  header.Data[7] = 0x14;
  const DecodedPacket records[] = {header, Row(1, "#")};
  TSubPage sub(0x100, 0, 2, records);
  EXPECT_EQ(Lines(RenderSubPage(&sub, TPageTextMode::Utf8))[0], "£" + std::string(39, ' '));
}

// Mosaic cells become the block sextants they light, whether contiguous or separated;
// capitals blast through a run, hold mosaics repeat its latest mosaic in control cells.
TEST_F(PageText, Utf8WritesMosaicsAsSextants) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    std::string line;
  };
  const Case cases[] = {
      {"sextants: none, one, left and right column, all, around the skipped patterns",
       {0x17, 0x20, 0x21, 0x35, 0x6A, 0x7F, 0x36, 0x7E, 0x01, 'a'},
       "  \U0001FB00▌▐█\U0001FB14\U0001FB3B a"},
      {"separated cells show as contiguous ones",
       {0x17, 0x1A, 0x20, 0x21, 0x35, 0x6A, 0x7F, 0x36, 0x7E, 0x19, 0x01, 'a'},
       "   \U0001FB00▌▐█\U0001FB14\U0001FB3B  a"},
      {"capitals blast through a run, small letters are mosaics; after an alpha colour "
       "they are text again",
       {0x11, 'A', 0x5B, 'b', 0x02, 'b', 0x5B},
       " A←\U0001FB20 b←"},
      {"held mosaics fill control cells from the hold to the release, which is the last",
       {0x12, 0x23, 0x1E, 0x13, 0x1F, 0x13, 0x23, 0x1E, 0x03, 'x'},
       " \U0001FB02\U0001FB02\U0001FB02\U0001FB02 \U0001FB02\U0001FB02\U0001FB02x"},
  };
  for (const Case& c : cases) {
    std::string expected = c.line;
    size_t shown = 0;  // characters, not bytes
    // Only bytes that are not UTF-8 continuation bytes are counted, so a three-byte sextant counts
    // as one column.
    for (unsigned char b : expected) shown += (b & 0xC0) != 0x80;
    expected += std::string(40 - shown, ' ');
    EXPECT_EQ(Utf8Line(c.codes), expected) << c.what;
  }
}

TEST_F(PageText, PageIsItsSubPagesInOrder) {
  TPage page(0x1A5);
  // The subpages are inserted out of order, and subpage 1 is still expected to render first.
  page.InsertSorted(Sub(2, {Row(1, "two")}).release());
  page.InsertSorted(Sub(1, {Row(1, "one")}).release());
  const std::vector<std::string> lines = Lines(RenderPage(&page));
  // Two subpages give 24 lines each.
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(lines[0], Pad("one"));
  EXPECT_EQ(lines[24], Pad("two"));
  // A page with no subpages renders as an empty string, not as 24 empty lines.
  EXPECT_EQ(RenderPage(std::make_unique<TPage>(0x100).get()), "");
}

TEST_F(PageText, FileNameIsDirectoryPrefixAndThreeHexDigits) {
  EXPECT_EQ(PageFileName("/out/", "CT1", 0x1FF), "/out/CT1.1FF");
  EXPECT_EQ(PageFileName("C:\\TTX\\", "CT1", 0x1a5), "C:\\TTX\\CT1.1A5");
  // The directory is used exactly as given, trailing separator or not.
  EXPECT_EQ(PageFileName("out", "NOVA", 0x899), "outNOVA.899");  // no separator added
}

}  // namespace
