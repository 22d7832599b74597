// Reading the master in one piece and writing a copy so that a failure never leaves a
// partly written device under the copy's name.
#ifndef CLONEFILES_H
#define CLONEFILES_H

#include <string>

#include <System.hpp>

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const AnsiString& path, std::string& bytes);

// Writes `bytes` to a temporary file beside `path` and then gives it that name, replacing
// a file already there in one step; where the system cannot (the 95 family), the old file
// is deleted first. False when any step fails; the temporary file is gone then, and the
// old file is kept unless it had been deleted for the rename.
bool WriteFileReplacing(const AnsiString& path, const std::string& bytes);

#endif
