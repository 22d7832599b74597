// What the tuner dialog works out without its window: a typed frequency, the steps of the
// arrow buttons, the channel under a click on the bar, and how far a search may go.
// Frequencies in MHz.
#ifndef CAPTURE_TUNING_H
#define CAPTURE_TUNING_H

#include <cstdint>

#include <System.hpp>

class TChannels;

inline constexpr double kFineStep = 0.05;      // an arrow step, and every step of the fine search
inline constexpr double kShiftStep = 8;        // an arrow step with Shift held: one UHF channel
inline constexpr double kTopFrequency = 1000;  // a step up beyond it starts again at 0

// A frequency typed in MHz, with the locale's decimal separator, and its whole kHz. False
// when the text is not a number or its kHz do not fit 32 signed bits.
bool ReadTypedFrequency(const AnsiString& text, Extended& mhz, int32_t& khz);

// The arrow buttons: down stops at 0, up beyond kTopFrequency wraps to 0.
double StepDown(double mhz, double step);
double StepUp(double mhz, double step);

// The bar position under a pointer `x` pixels into a bar `width` pixels wide whose range
// ends at `max`: max × x / width, rounded half to even.
int BarPositionAt(int max, int width, int x);

// The limits a fine search compares with: the lower limit of the selected plan's first
// channel and the upper limit of its last; without a table or channels, limits that keep
// the search within 0 to kTopFrequency. The current channel is the same afterwards.
void FineSearchRange(TChannels* channels, Extended& low, Extended& high);

// Whether a search in `direction` (-1 down, +1 up, 0 stopped) takes another step: the
// fine search from `mhz` while it is not yet a step beyond the limit ahead (compared in
// extended precision, so rounding may allow one step more), the channel search from
// channel `index` while the plan of `count` channels has one in that direction.
bool FineSearchGoesOn(int direction, Extended low, Extended high, double mhz);
bool ChannelSearchGoesOn(int direction, int index, int count);

#endif
