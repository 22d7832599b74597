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
  for (size_t end; (end = text.find(kCrLf, start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text ends without CR LF";
  return lines;
}

std::unique_ptr<TSubPage> Sub(int sub, std::vector<DecodedPacket> rows) {
  rows.insert(rows.begin(), Header());
  return std::make_unique<TSubPage>(0x100, sub, static_cast<int>(rows.size()), rows.data());
}

// Subpages are stamped on the emulated clock.
class PageText : public ::testing::Test {
  pc::testing::VirtualMachine vm;
};

std::string Pad(const std::string& s) { return s + std::string(40 - s.size(), ' '); }

TEST_F(PageText, TwentyFourLinesWithMissingRowsEmptyAndRepeatedRowsReplaced) {
  std::unique_ptr<TSubPage> s = Sub(1, {Row(5, "first"), Row(1, "top"), Row(24, "bottom"),
                                        Row(5, "second"), Row(26, "enhancement"),
                                        Row(27, "links")});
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
       "\xF9\xE8\x9D\x9E\xFD" "i" "\xF8\xE9\xE1\xEC\xFA\x9A#A"},
      {"a blanked cell is a space, not a national character", {0x11, 0x5B}, "  "},
  };
  for (const Case& c : cases) {
    DecodedPacket row = Row(3, "");
    for (size_t i = 0; i < c.codes.size(); ++i) row.Data[i] = Odd(c.codes[i]);
    const std::vector<std::string> lines = Lines(RenderSubPage(Sub(1, {row}).get()));
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[2], Pad(c.line)) << c.what;
  }
}

TEST_F(PageText, PageIsItsSubPagesInOrder) {
  TPage page(0x1A5);
  page.InsertSorted(Sub(2, {Row(1, "two")}).release());
  page.InsertSorted(Sub(1, {Row(1, "one")}).release());
  const std::vector<std::string> lines = Lines(RenderPage(&page));
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(lines[0], Pad("one"));
  EXPECT_EQ(lines[24], Pad("two"));
  EXPECT_EQ(RenderPage(std::make_unique<TPage>(0x100).get()), "");
}

TEST_F(PageText, FileNameIsDirectoryPrefixAndThreeHexDigits) {
  EXPECT_EQ(PageFileName("/out/", "CT1", 0x1FF), "/out/CT1.1FF");
  EXPECT_EQ(PageFileName("C:\\TTX\\", "CT1", 0x1a5), "C:\\TTX\\CT1.1A5");
  EXPECT_EQ(PageFileName("out", "NOVA", 0x899), "outNOVA.899");  // no separator added
}

}  // namespace
