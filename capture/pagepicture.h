// A page as a picture a browser shows: one standalone HTML document (UTF-8, no script,
// nothing fetched) with the 40 x 25 grid of every subpage one below another, drawn cell by
// cell in the eight teletext colours. Mosaics are drawn by the page itself as SVG blocks,
// so that they look the same with any font. Concealed text stays hidden until the
// document's "Reveal" link is followed; the document reloads itself every few seconds.
#ifndef CAPTURE_PAGEPICTURE_H
#define CAPTURE_PAGEPICTURE_H

#include <vector>

#include <System.hpp>

#include "pagegrid.h"

// Seconds after which pictures and the index load themselves again.
constexpr int kPictureReloadSeconds = 5;

// Pixels of one cell: a page is 800 x 600, 4:3 as on the screen.
constexpr int kCellWidth = 20;
constexpr int kCellHeight = 24;

// The document of page `pageNumber` whose subpages decode to `subPages`, in order;
// `caption` names it in the browser's title.
AnsiString PagePictureHtml(const AnsiString& caption, int pageNumber,
                           const std::vector<TPageGrid>& subPages);

// UTF-8 text with `<`, `>`, `&` and both quotes written as character references, so that
// it can stand in an element or an attribute value and never becomes markup.
void AppendHtmlEscaped(AnsiString& html, const AnsiString& text);

// The start of a document up to its body: UTF-8, reloading itself every
// kPictureReloadSeconds, with `title` (escaped here) and the style sheet `style`.
void AppendDocumentHead(AnsiString& html, const AnsiString& title, const char* style);

#endif
