// What the capture program's main window shows, as rules without widgets: the reception
// quality from the packet counts, and whether a header text replaces the one shown.
#ifndef CAPTURE_WINDOWRULES_H
#define CAPTURE_WINDOWRULES_H

#include <cstdint>

#include <Graphics.hpp>
#include <System.hpp>

struct QualityView {
  double quality;   // share of packets whose address decoded; 0.1 when none did
  TColor barColor;  // green when all did, red below 0.9, yellow between
  int barWidth;     // the full width times the quality, rounded half to even
  bool packets;     // any packet came: the percentage shows and the TTX indicator is lime
  double percent;   // the quality in percent, for the label
};

// `fullWidth` is the bar's width at a quality of 1.
QualityView RateQuality(uint32_t good, uint32_t bad, int fullWidth);

// A header text is shown when no page file write failed and it differs from the text
// shown last.
bool ShowsHeader(int writeError, const AnsiString& text, const AnsiString& lastHeader);

#endif
