// Values of the capture program's configuration file that need more than a plain read.
#ifndef CAPTURE_SETTINGS_H
#define CAPTURE_SETTINGS_H

#include <IniFiles.hpp>
#include <System.hpp>

// GENERAL PAGELIFE, a time of day (hours:minutes, seconds optional) in the system's time
// format; text that is no such time gives 10 minutes.
TDateTime ReadPageLife(TIniFile* ini);

// VARS FREQUENCE in MHz with the system's decimal separator; text that is no number, or
// a frequency whose kHz the tuner cannot be told, gives 0.
double ReadFrequency(TIniFile* ini);

// The open result code's message; empty for 0 and for codes the library never returns.
const char* OpenResultMessage(int code);

#endif
