// What the viewer's window shows of the reception, worked out without the window: the
// quality of the packets of one tick and the text of a header row.
#ifndef RECEPTION_H
#define RECEPTION_H

#include <cstdint>
#include <string>

#include "vornak.h"

// The share of packets whose address decoded, and how it is shown.
struct Quality {
  enum class Level { Good, Fair, Poor };  // the bar green, yellow, red

  double share = 0;  // 0 to 1; a tenth when no packet decoded, so that the bar never vanishes
  Level level = Level::Poor;  // Good: every packet; Fair: more than 90 %; Poor: the rest
};

Quality QualityOf(uint16_t good, uint16_t bad);

// The bar's width for a share of the full width, rounded to the nearest pixel.
int BarWidth(double share, int fullWidth);

// Columns 8 to 39 of a header row (row 0): control codes show as blanks, everything else
// (a parity error's 255 too) as the character it is.
std::string HeaderText(const DecodedPacket& header);

#endif
