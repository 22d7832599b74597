// Settings that the program takes as written but that a person will hardly have meant, and
// the one it cannot start with. Each returns the text to tell the person, empty when the
// setting is fine; the behaviour stays as the settings say.
#ifndef CAPTURE_SETTINGCHECKS_H
#define CAPTURE_SETTINGCHECKS_H

#include <IniFiles.hpp>
#include <System.hpp>

// VARS FREQUENCE when it gives 0 without saying 0: missing, no number, a decimal mark the
// locale does not read, or beyond what the tuner can be told.
AnsiString FrequencyWarning(TIniFile* ini);

// GENERAL OUTPUTDIR without a path separator at its end: page file names are the folder's
// name and the prefix run together, so the files land beside the folder.
AnsiString OutputDirWarning(const AnsiString& outputDir, const AnsiString& prefix);

// GENERAL PREFIX that cannot make a page file name in OUTPUTDIR: empty (hidden ".100"
// files), or holding a path separator or "..", which leaves the folder.
AnsiString PrefixRefusal(const AnsiString& prefix);

#endif
