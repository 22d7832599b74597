// A subpage as a Level 1 decoder shows it: 25 rows of 40 cells, each with its character
// or mosaic and the colours and attributes that the spacing attributes of its row give it
// (EN 300 706, 12.2). The header row is the one stored with the subpage; rows 1 to 24 as
// received last.
#ifndef CAPTURE_PAGEGRID_H
#define CAPTURE_PAGEGRID_H

#include <array>
#include <cstddef>
#include <cstdint>

#include <System.hpp>

#include "pagestore.h"

constexpr int kGridRows = 25;
constexpr int kGridColumns = 40;

// The eight colours, numbered as the colour codes: black, red, green, yellow, blue,
// magenta, cyan, white.
enum : uint8_t { kBlack = 0, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };

struct TGridCell {
  // A letter (Unicode) when `mosaic` is 0; otherwise blank.
  char32_t letter = U' ';
  // The sextants a mosaic cell lights, bits 0 to 5 from top left to bottom right, or 0.
  uint8_t mosaic = 0;
  bool separated = false;  // the mosaic's cells are drawn apart
  uint8_t foreground = kWhite;
  uint8_t background = kBlack;
  bool flash = false;
  bool conceal = false;
  bool doubleHeight = false;  // drawn over this row and the one below
  // Fills the cell out, so that every byte of it has a value: digests read cells whole.
  uint8_t unused = 0;

  bool operator==(const TGridCell&) const = default;
};

struct TGridRow {
  std::array<TGridCell, kGridColumns> cells;
  // The row was received (the header always is).
  bool received = false;
  // The row holds double height: every cell of it reaches into the row below.
  bool doubleHeight = false;
  // The row lies under a row with double height and is not shown.
  bool covered = false;
};

struct TPageGrid {
  std::array<TGridRow, kGridRows> rows;
  // The subcode as its four digits S4 S3 S2 S1 (0x0314), control bits left out.
  int subcode = 0;
};

// `subPage` holds its header as row 0, as every subpage of the store does.
TPageGrid DecodeSubPage(const TSubPage& subPage);

// A digest of what the grid shows below its header row. The header is left out as the
// page store leaves it out: its clock changes with every transmission.
size_t GridDigest(const TPageGrid& grid);

// The letters of a row in UTF-8, mosaics and concealed cells as blanks, blanks at either
// end dropped and runs of blanks within taken as one: what the row says in words.
AnsiString GridRowWords(const TGridRow& row);

#endif
