// The pictures of pages (HTML=1) in a real browser: a crafted page drawn as a Level 1
// decoder draws it, checked by pixel and against the UTF-8 page text; the index of a run
// on the built-in service, and a page reached by its link.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "headless_browser.h"
#include "packets.h"
#include "pagegrid.h"
#include "pagepicture.h"
#include "pagetext.h"
#include "pc/testing/virtual_machine.h"
#include "program_run.h"

namespace capturetest {
namespace {

using testpackets::Codes;
using testpackets::Row;

// A cell of the document: its letter, or kMosaic for a cell drawn as a mosaic.
const std::string kMosaic = "(mosaic)";

std::string Unescaped(std::string text) {
  static const std::pair<const char*, const char*> kReferences[] = {
      {"&lt;", "<"},  {"&gt;", ">"},   {"&quot;", "\""},
      {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
  for (const auto& [reference, c] : kReferences)
    for (size_t at; (at = text.find(reference)) != std::string::npos;)
      text.replace(at, std::strlen(reference), c);
  return text;
}

// The rows of the grids of a document as the browser holds it, in order, each as its
// cells; an empty cell is a blank.
std::vector<std::vector<std::string>> DomRows(const std::string& dom) {
  std::vector<std::vector<std::string>> rows;
  for (size_t at = 0; (at = dom.find("<div class=\"r", at)) != std::string::npos;) {
    const size_t end = dom.find("</div>", at);
    std::vector<std::string>& cells = rows.emplace_back();
    for (size_t cell = dom.find("<i>", at); cell < end; cell = dom.find("<i>", cell)) {
      const size_t close = dom.find("</i>", cell);
      const std::string inner = dom.substr(cell + 3, close - cell - 3);
      cells.push_back(inner.find("<svg") != std::string::npos ? kMosaic
                      : inner.empty()                         ? " "
                                                              : Unescaped(inner));
      cell = close;
    }
    at = end;
  }
  return rows;
}

// A UTF-8 line as its characters, 40 of them (an empty line is 40 blanks).
std::vector<std::string> Characters(const std::string& line) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    characters.push_back(line.substr(i, n));
    i += n;
  }
  if (characters.empty()) characters.assign(kGridColumns, " ");
  return characters;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

class PictureInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = HeadlessBrowser::Missing();
    if (!missing.empty()) GTEST_SKIP() << "No browser test: " << missing;
    dir_ = pc::testing::MakeTempDir();  // removed when the tests end
    browser_ = std::make_unique<HeadlessBrowser>(dir_);
  }

  std::string dir_;
  std::unique_ptr<HeadlessBrowser> browser_;
};

// Where the browser drew the first grid: the body's margin on the left, and from the top
// the first line of the page's black (nothing else on the document is black).
struct GridOrigin {
  int x = 8, y = -1;
};

GridOrigin FindGrid(const Screenshot& shot) {
  const Rgb black{0, 0, 0};
  GridOrigin origin;
  for (int y = 0; y < shot.height && origin.y < 0; ++y)
    if (shot.At(origin.x, y) == black && shot.At(origin.x + 40 * kCellWidth - 1, y) == black &&
        !(shot.At(origin.x - 1, y) == black))
      origin.y = y;
  return origin;
}

// A crafted page with every colour as foreground and as background, each spacing
// attribute, contiguous and separated mosaics, double height, the German national option
// and characters that are markup.
std::vector<DecodedPacket> CraftedPage() {
  DecodedPacket header = testpackets::PageHeader(0x1A5, 0x0001, "CEEFAX 1A5 <&>");
  header.Data[7] = testpackets::Ham(8);  // C14: German
  return {
      header,
      Codes(1,
            {0x11, 0x7F, 0x12, 0x7F, 0x13, 0x7F, 0x14, 0x7F, 0x15, 0x7F, 0x16, 0x7F, 0x17, 0x7F}),
      Codes(2, {0x01, 0x1D, ' ',  0x02, 0x1D, ' ',  0x03, 0x1D, ' ',  0x04, 0x1D, ' ', 0x05,
                0x1D, ' ',  0x06, 0x1D, ' ',  0x07, 0x1D, ' ',  0x1C, ' ',  'e',  'n', 'd'}),
      Codes(3, {0x07, 0x1D, 0x10, 0x7F, 'b', 'l', 'a', 'c', 'k'}),
      Row(4, "<&> \"q'\" Stra~e [ok] {x} #1 <b>x</b>"),
      Codes(5, {0x17, 0x7F, 0x1A, 0x7F, 0x19, 0x7F}),
      Codes(6, {0x08, 'F', 'L', 'A', 'S', 'H', 0x09, 's', 't', 'e', 'a', 'd', 'y'}),
      Codes(7, {0x17, 0x18, 0x7F, 0x12, 0x7F, 0x07, 0x18, 'S', 'E', 'C', 'R', 'E', 'T'}),
      Codes(8, {0x11, 0x1E, 0x7F, 0x12, 0x1F, 0x13, 0x7F}),
      Codes(10, {0x0D, 0x16, 0x7F, 0x0C, 0x05, 0x1D, ' ', 0x07, 0x1C, 0x0D, 'B', 'I', 'G'}),
      Row(11, "HIDDEN ROW"),
      Codes(12, {0x14, 'B', 'L', 'A', 'S', 'T', 0x7F}),
      Row(13, "Gr}~e aus M}nchen"),
      Row(24, "Row 24 <end>"),
  };
}

TEST_F(PictureInBrowser, CraftedPageShowsAsADecoderDrawsIt) {
  const std::string file = dir_ + "/1A5.html";
  std::vector<std::string> lines;  // the UTF-8 page text, row by row
  {
    // Subpages are stamped on a machine's clock. It is gone before the browser starts: the
    // browser takes wall-clock time, which the machine's watchdog would take for a hang.
    pc::testing::VirtualMachine vm;
    std::vector<DecodedPacket> rows = CraftedPage();
    TPage page(0x1A5);
    page.InsertSorted(new TSubPage(0x1A5, 1, static_cast<int>(rows.size()), rows.data()));
    pc::testing::WriteFile(file,
                           PagePictureHtml("CT1 1A5", 0x1A5, {DecodeSubPage(*page.SubPage(0))}));
    lines = Lines(RenderSubPage(page.SubPage(0), TPageTextMode::Utf8));
  }
  const std::string url = "file://" + file;

  // The letters as the browser holds them: on every letter cell of rows 1 to 24 what the
  // UTF-8 page text has there, but for the concealed row, the double height row and the
  // row it covers, which are checked by pixel.
  const std::string dom = browser_->Dom(url);
  ASSERT_FALSE(dom.empty()) << "The browser did not load the picture: " << browser_->Said();
  const std::vector<std::vector<std::string>> domRows = DomRows(dom);
  ASSERT_EQ(domRows.size(), 24u) << dom;  // row 11 lies under row 10
  ASSERT_EQ(lines.size(), 24u);
  int letters = 0;
  for (int r = 1; r <= 24; ++r) {
    if (r == 7 || r == 10 || r == 11) continue;
    const std::vector<std::string>& cells = domRows[r < 11 ? r : r - 1];
    const std::vector<std::string> text = Characters(lines[r - 1]);
    ASSERT_EQ(text.size(), 40u) << "row " << r;
    if (cells.empty()) {
      EXPECT_EQ(lines[r - 1], "") << "row " << r;
      continue;
    }
    ASSERT_EQ(cells.size(), 40u) << "row " << r;
    for (int c = 0; c < 40; ++c) {
      if (cells[c] == kMosaic) continue;
      EXPECT_EQ(cells[c], text[c]) << "row " << r << " column " << c;
      letters += cells[c] != " ";
    }
  }
  EXPECT_GT(letters, 60);
  EXPECT_EQ(dom.find("HIDDEN"), std::string::npos);
  EXPECT_EQ(dom.find("<b>x"), std::string::npos);
  EXPECT_NE(dom.find("<span class=\"f7 b0 l\"><i>F</i>"), std::string::npos) << dom;

  // Colours by pixel. A cell is 20 x 24 pixels; a double height row is twice as tall.
  struct Pixel {
    const char* what;
    int column, row;
    int dx, dy;  // within the cell
    Rgb colour;
  };
  const Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, yellow{255, 255, 0}, blue{0, 0, 255},
      magenta{255, 0, 255}, cyan{0, 255, 255}, white{255, 255, 255};
  const Rgb colours[] = {black, red, green, yellow, blue, magenta, cyan, white};
  std::vector<Pixel> pixels;
  for (int c = 1; c <= 7; ++c) {
    pixels.push_back({"foreground", 2 * c - 1, 1, 10, 12, colours[c]});
    pixels.push_back({"background", 3 * c - 1, 2, 10, 12, colours[c]});
  }
  const std::vector<Pixel> more = {
      {"black background", 22, 2, 10, 12, black},
      {"black foreground", 3, 3, 10, 12, black},
      {"new background behind it", 1, 3, 10, 12, white},
      {"contiguous: no gap on the left", 1, 5, 1, 4, white},
      {"contiguous: no gap at the foot", 1, 5, 6, 7, white},
      {"separated: gap on the left", 3, 5, 1, 4, black},
      {"separated: gap at the foot", 3, 5, 6, 7, black},
      {"separated: the block", 3, 5, 6, 4, white},
      {"separated: the block in the middle right", 3, 5, 15, 12, white},
      {"contiguous again", 5, 5, 1, 4, white},
      {"concealed mosaic", 2, 7, 10, 12, black},
      {"a colour ends concealing", 4, 7, 10, 12, green},
      {"mosaic before hold", 2, 8, 10, 12, red},
      {"held mosaic, colour changed after the cell", 3, 8, 10, 12, red},
      {"held mosaic, release after the cell", 4, 8, 10, 12, green},
      {"released", 5, 8, 10, 12, black},
      {"mosaic after release", 6, 8, 10, 12, yellow},
      {"double height mosaic, top", 2, 10, 10, 4, cyan},
      {"double height mosaic, in the row below", 2, 11, 10, 20, cyan},
      {"background of a normal cell reaches down", 6, 11, 10, 12, magenta},
      {"the covered row is not drawn", 0, 11, 10, 12, black},
      {"blast-through row's mosaic", 6, 12, 10, 12, blue},
  };
  pixels.insert(pixels.end(), more.begin(), more.end());

  const Screenshot shot = browser_->Shoot(url, 840, 800);
  ASSERT_GT(shot.width, 0) << "No screenshot: " << browser_->Said();
  const GridOrigin origin = FindGrid(shot);
  ASSERT_GE(origin.y, 0) << "no grid in the screenshot";
  auto at = [&](const Screenshot& s, int column, int row, int dx, int dy) {
    return s.At(origin.x + column * kCellWidth + dx, origin.y + row * kCellHeight + dy);
  };
  auto text = [](Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  for (const Pixel& p : pixels)
    EXPECT_EQ(text(at(shot, p.column, p.row, p.dx, p.dy)), text(p.colour))
        << p.what << ": column " << p.column << ", row " << p.row;

  // Concealed letters show nothing until the page's "Reveal" is followed: then they and
  // the concealed mosaic show.
  auto anyLit = [&](const Screenshot& s, int column, int row) {
    for (int dy = 0; dy < kCellHeight; ++dy)
      for (int dx = 0; dx < kCellWidth; ++dx)
        if (!(at(s, column, row, dx, dy) == black)) return true;
    return false;
  };
  for (int c = 7; c <= 12; ++c) EXPECT_FALSE(anyLit(shot, c, 7)) << "concealed, column " << c;
  EXPECT_NE(dom.find("href=\"#reveal\""), std::string::npos);
  const Screenshot revealed = browser_->Shoot(url + "#reveal", 840, 800);
  ASSERT_GT(revealed.width, 0) << "No screenshot: " << browser_->Said();
  for (int c = 7; c <= 12; ++c) EXPECT_TRUE(anyLit(revealed, c, 7)) << "revealed, column " << c;
  EXPECT_EQ(text(at(revealed, 2, 7, 10, 12)), text(white));
}

// A run on the built-in service with HTML=1: a picture for every page file and none
// more; the index in the browser lists them all, and its link leads to the page's
// picture, which shows the words the index gives for it.
TEST_F(PictureInBrowser, IndexOfARunLinksEveryPage) {
  ProgramSetup setup({}, "virtual",
                     "[GENERAL]\nOUTPUTDIR=%PAGES%\nHTML=1\n[VARS]\nFREQUENCE=49.75\n");
  const ProgramResult result = setup.Run({"--run-for", "30"});
  ASSERT_EQ(result.exitCode, 0) << result.out;
  const std::string folder = setup.pages() + "CT1-pictures/";
  std::set<std::string> pages, pictures;
  for (const auto& entry : std::filesystem::directory_iterator(setup.pages()))
    if (entry.is_regular_file()) pages.insert(entry.path().filename().string().substr(4));
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    pictures.insert(entry.path().filename().string());
  ASSERT_GT(pages.size(), 5u);
  std::set<std::string> expected = {"index.html"};
  for (const std::string& page : pages) expected.insert(page + ".html");
  EXPECT_EQ(pictures, expected);

  const std::string index = browser_->Dom("file://" + folder + "index.html");
  ASSERT_FALSE(index.empty()) << "The browser did not load the index: " << browser_->Said();
  std::map<std::string, std::string> links;  // href to the words beside it
  const std::string open = "<a href=\"";
  for (size_t at = 0; (at = index.find(open, at)) != std::string::npos; ++at) {
    const size_t start = at + open.size();
    const std::string href = index.substr(start, index.find('"', start) - start);
    const size_t words = index.find("<td class=\"w\">", at) + 14;
    links[href] = Unescaped(index.substr(words, index.find("</td>", words) - words));
  }
  std::set<std::string> linked = {"index.html"};
  for (const auto& [href, words] : links) linked.insert(href);
  EXPECT_EQ(linked, expected);

  ASSERT_TRUE(links.count("100.html"));
  const std::string& words = links.at("100.html");
  ASSERT_FALSE(words.empty());
  const std::string page = browser_->Dom("file://" + folder + "100.html");
  ASSERT_FALSE(page.empty()) << "The browser did not follow the link: " << browser_->Said();
  bool found = false;
  for (const std::vector<std::string>& cells : DomRows(page)) {
    std::string row;  // runs of blanks as one, as the index gives them
    for (const std::string& cell : cells) {
      const std::string c = cell == kMosaic ? " " : cell;
      if (c != " " || (!row.empty() && row.back() != ' ')) row += c;
    }
    found |= row.find(words) != std::string::npos;
  }
  EXPECT_TRUE(found) << "\"" << words << "\" is not on the page:\n" << page;
}

}  // namespace
}  // namespace capturetest
