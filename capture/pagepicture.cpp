#include "pagepicture.h"

#include <array>
#include <bitset>
#include <cstring>
#include <string>

#include <SysUtils.hpp>

#include "latincharset.h"

namespace {

// Cells are <i> elements of a fixed size in runs (<span>) of one set of colours and
// attributes; a row with double height is twice as tall, its double height cells
// stretched over both rows and its other cells' background reaching down. The row under
// it is not written. Mosaics refer to one SVG shape per sextant pattern, defined once at
// the end of the document. "#reveal" as the address's fragment shows concealed cells,
// so that revealing lasts through the reloads.
constexpr const char* kStyle =
    "body{margin:8px;background:#333;color:#eee;font:14px sans-serif}"
    "h2{font-size:14px;font-weight:normal;margin:12px 0 4px}"
    "a{color:#9cf}"
    ".page{width:800px;background:#000;font:bold 23px/24px monospace;white-space:nowrap;"
    "overflow:hidden}"
    ".r{height:24px}.h{height:48px}"
    ".r i{display:inline-block;width:20px;height:24px;vertical-align:top;text-align:center;"
    "font-style:normal;overflow:hidden}"
    ".h i{height:48px}"
    ".h .d i{height:24px;transform:scaleY(2);transform-origin:0 0}"
    ".r svg{display:block;width:20px;height:24px;fill:currentColor;shape-rendering:crispEdges}"
    ".f0{color:#000}.f1{color:#f00}.f2{color:#0f0}.f3{color:#ff0}"
    ".f4{color:#00f}.f5{color:#f0f}.f6{color:#0ff}.f7{color:#fff}"
    ".b0 i{background:#000}.b1 i{background:#f00}.b2 i{background:#0f0}.b3 i{background:#ff0}"
    ".b4 i{background:#00f}.b5 i{background:#f0f}.b6 i{background:#0ff}.b7 i{background:#fff}"
    ".l{animation:flash 1s step-end infinite}@keyframes flash{50%{color:transparent}}"
    "@media (prefers-reduced-motion:reduce){.l{animation:none}}"
    "#reveal:not(:target) .c{color:transparent}"
    "#reveal:target .show,#reveal:not(:target) .hide{display:none}"
    ".defs{position:absolute;width:0;height:0}";

constexpr int kSextantWidth = kCellWidth / 2;
constexpr int kSextantHeight = kCellHeight / 3;
// A separated mosaic leaves this much of each sextant blank on its left and at its foot.
constexpr int kSeparationX = 2;
constexpr int kSeparationY = 2;

// The shape's id: the sextants, and 64 more when separated.
int ShapeOf(const TGridCell& cell) {
  return cell.mosaic | (cell.separated ? 64 : 0);
}

std::string ShapeDefinition(int shape) {
  const bool separated = shape & 64;
  const int left = separated ? kSeparationX : 0;
  const int width = kSextantWidth - left;
  const int height = kSextantHeight - (separated ? kSeparationY : 0);
  std::string path = "<path id=\"m" + std::to_string(shape) + "\" d=\"";
  for (int bit = 0; bit < 6; ++bit) {
    if (!(shape >> bit & 1)) continue;
    path += "M" + std::to_string((bit & 1) * kSextantWidth + left) + " " +
            std::to_string((bit >> 1) * kSextantHeight) + "h" + std::to_string(width) + "v" +
            std::to_string(height) + "h-" + std::to_string(width) + "z";
  }
  return path + "\"/>";
}

// Each shape's definition and the cell that refers to it: every page has many cells, so
// each is put together once.
struct Shapes {
  std::array<std::string, 128> definitions;
  std::array<std::string, 128> cells;
};

const Shapes& MosaicShapes() {
  static const Shapes shapes = [] {
    Shapes made;
    for (int shape = 0; shape < 128; ++shape) {
      made.definitions[shape] = ShapeDefinition(shape);
      made.cells[shape] = "<i><svg><use href=\"#m" + std::to_string(shape) + "\"/></svg></i>";
    }
    return made;
  }();
  return shapes;
}

void AppendEscaped(AnsiString& html, char32_t c) {
  switch (c) {
    case U'<':
      html += "&lt;";
      break;
    case U'>':
      html += "&gt;";
      break;
    case U'&':
      html += "&amp;";
      break;
    case U'"':
      html += "&quot;";
      break;
    case U'\'':
      html += "&#39;";
      break;
    default:
      AppendUtf8(html, c);
  }
}

// Cells of one run share all of these.
bool SameRun(const TGridCell& a, const TGridCell& b) {
  return a.foreground == b.foreground && a.background == b.background && a.flash == b.flash &&
         a.conceal == b.conceal && a.doubleHeight == b.doubleHeight;
}

// The bytes of one row, put down without asking for room each time: a row is written
// whole into a buffer of the size of the longest, then appended at once.
class RowBytes {
 public:
  template <size_t N>
  void Put(const char (&literal)[N]) {
    std::memcpy(end_, literal, N - 1);
    end_ += N - 1;
  }
  void Put(const std::string& bytes) {
    std::memcpy(end_, bytes.data(), bytes.size());
    end_ += bytes.size();
  }
  void Put(char c) { *end_++ = c; }
  void AppendTo(AnsiString& html) const { html.append(bytes_.data(), end_ - bytes_.data()); }

 private:
  // A cell's most: the end of a run, the start of the next with every attribute, and the
  // longest mosaic.
  static constexpr size_t kMostPerCell = 80;
  std::array<char, kGridColumns * kMostPerCell + 64> bytes_;
  char* end_ = bytes_.data();
};

void OpenRun(RowBytes& out, const TGridCell& cell) {
  out.Put("<span class=\"f");
  out.Put(static_cast<char>('0' + cell.foreground));
  out.Put(" b");
  out.Put(static_cast<char>('0' + cell.background));
  if (cell.flash) out.Put(" l");
  if (cell.conceal) out.Put(" c");
  if (cell.doubleHeight) out.Put(" d");
  out.Put("\">");
}

bool NeedsEscaping(char32_t c) {
  return c == U'<' || c == U'>' || c == U'&' || c == U'"' || c == U'\'';
}

void PutLetter(RowBytes& out, char32_t letter) {
  out.Put("<i>");
  if (letter < 0x80 && !NeedsEscaping(letter)) {
    if (letter != U' ') out.Put(static_cast<char>(letter));
  } else {
    AnsiString escaped;  // a few bytes at most: no allocation
    AppendEscaped(escaped, letter);
    out.Put(escaped);
  }
  out.Put("</i>");
}

void AppendRow(AnsiString& html, const TGridRow& row, std::bitset<128>& shapes) {
  RowBytes out;
  if (row.doubleHeight)
    out.Put("<div class=\"r h\">");
  else
    out.Put("<div class=\"r\">");
  if (row.received) {
    const Shapes& mosaics = MosaicShapes();
    for (int column = 0; column < kGridColumns; ++column) {
      const TGridCell& cell = row.cells[column];
      if (column == 0 || !SameRun(cell, row.cells[column - 1])) {
        if (column > 0) out.Put("</span>");
        OpenRun(out, cell);
      }
      if (cell.mosaic) {
        const int shape = ShapeOf(cell);
        shapes.set(shape);
        out.Put(mosaics.cells[shape]);
      } else {
        PutLetter(out, cell.letter);
      }
    }
    out.Put("</span>");
  }
  out.Put("</div>\n");
  out.AppendTo(html);
}

}  // namespace

void AppendHtmlEscaped(AnsiString& html, const AnsiString& text) {
  // Runs of bytes that need nothing go in whole. Bytes of UTF-8 sequences are never one
  // of those that need escaping.
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!NeedsEscaping(static_cast<unsigned char>(text[i]))) continue;
    html.append(text, from, i - from);
    AppendEscaped(html, static_cast<unsigned char>(text[i]));
    from = i + 1;
  }
  html.append(text, from, text.size() - from);
}

void AppendDocumentHead(AnsiString& html, const AnsiString& title, const char* style) {
  html += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">";
  html += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(kPictureReloadSeconds) + "\">";
  html += "<title>";
  AppendHtmlEscaped(html, title);
  html += "</title><style>";
  html += style;
  html += "</style></head>\n";
}

AnsiString PagePictureHtml(const AnsiString& caption, int pageNumber,
                           const std::vector<TPageGrid>& subPages) {
  AnsiString html;
  html.reserve(4096 + subPages.size() * 12000);
  AppendDocumentHead(html, caption, kStyle);
  html +=
      "<body><div id=\"reveal\">\n<p><a href=\"index.html\">All pages</a> "
      "<a class=\"show\" href=\"#reveal\">Reveal</a>"
      "<a class=\"hide\" href=\"#\">Conceal</a></p>\n";
  std::bitset<128> shapes;
  for (const TPageGrid& grid : subPages) {
    html += "<h2>" + IntToHex(pageNumber, 3) + " subcode " + IntToHex(grid.subcode, 4) + "</h2>\n";
    html += "<div class=\"page\">\n";
    for (const TGridRow& row : grid.rows)
      if (!row.covered) AppendRow(html, row, shapes);
    html += "</div>\n";
  }
  html += "<svg class=\"defs\" aria-hidden=\"true\"><defs>";
  for (int shape = 0; shape < 128; ++shape)
    if (shapes.test(shape)) html += MosaicShapes().definitions[shape];
  html += "</defs></svg>\n</div></body></html>\n";
  return html;
}
