// Frequencies as the capture program's windows and configuration file hold them (MHz,
// floating point) and as the tuner takes them (whole kHz).
#ifndef CAPTURE_FREQUENCY_H
#define CAPTURE_FREQUENCY_H

#include <cstdint>

#include <System.hpp>

// Two decimals, the locale's decimal separator, no thousands separators: "631,25".
AnsiString FormatFreq(double mhz);

// mhz × 1000 rounded to the nearest integer, a half to the even neighbour. Raises
// EInvalidOp when the product is not a number or does not fit 32 signed bits.
int32_t FreqToKHz(Extended mhz);

#endif
