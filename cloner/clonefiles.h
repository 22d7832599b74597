// Reading the master in one piece and writing a copy so that a failure never leaves a
// partly written device under the copy's name.
#ifndef CLONEFILES_H
#define CLONEFILES_H

#include <string>

#include <System.hpp>

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const AnsiString& path, std::string& bytes);

// Writes `bytes` to a temporary file beside `path` and then gives it that name, replacing
// a file already there. False when any step fails; the temporary file is gone then.
bool WriteFileReplacing(const AnsiString& path, const std::string& bytes);

#endif
