// One capture program per output folder and prefix: two would overwrite each other's page
// files and temporary files.
#ifndef CAPTURE_OUTPUTLOCK_H
#define CAPTURE_OUTPUTLOCK_H

#include <windows.h>

#include <System.hpp>

// The lock file of the page files PREFIX.XYZ in `outputDir`: "PREFIX-running.lock", a
// name that no page file and no temporary page file can have.
AnsiString OutputLockName(const AnsiString& outputDir, const AnsiString& prefix);

// Opens the lock file sharing nothing and keeps it open: the handle to close at exit (the
// file goes with it), or
// INVALID_HANDLE_VALUE. `taken` says whether another program holds it (the sharing
// violation); a lock that cannot be made for another reason (no such folder, no right to
// write there) does not stop the program, which then reports its page files' failures.
HANDLE LockOutput(const AnsiString& outputDir, const AnsiString& prefix, bool& taken);

#endif
