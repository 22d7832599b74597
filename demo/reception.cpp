/*
 * Works out, without the window, a tick's quality from its packet counts, the bar's width from a
 * share, and a header row's shown text.
 */
#include "reception.h"

#include <cmath>

namespace {

constexpr double kNoneDecoded = 0.1;
constexpr double kFairAbove = 0.9;
constexpr int kHeaderFirstColumn = 8;
constexpr int kHeaderColumns = 32;

}  // namespace

Quality QualityOf(uint16_t good, uint16_t bad) {
  Quality q;
  // Testing good first also keeps 0 good and 0 bad from dividing by zero.
  q.share = good == 0 ? kNoneDecoded : double(good) / (good + bad);
  q.level = q.share == 1           ? Quality::Level::Good
            : q.share > kFairAbove ? Quality::Level::Fair
                                   : Quality::Level::Poor;
  return q;
}

int BarWidth(double share, int fullWidth) {
  return static_cast<int>(std::lround(share * fullWidth));
}

std::string HeaderText(const DecodedPacket& header) {
  std::string text(kHeaderColumns, ' ');
  for (int i = 0; i < kHeaderColumns; ++i) {
    const int32_t c = VornakFromParity(header.Data[kHeaderFirstColumn + i]);
    // Codes below a space keep the blank the string was filled with.
    if (c >= ' ') text[i] = static_cast<char>(c);
  }
  return text;
}
