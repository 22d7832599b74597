// Page files on disk, changed so that a reader never sees a page half written.
#ifndef CAPTURE_PAGEFILE_H
#define CAPTURE_PAGEFILE_H

#include <windows.h>

#include <System.hpp>

// Where the new text of a page file is written before it takes the file's place: the
// same folder, so that the rename stays on one volume. "~CT1.1A5.tmp" for CT1.1A5: no
// pattern a reader takes page files by ("CT1.*", "*.1A5") finds it, and the system's
// "*.1A5" cannot find it by its short name either, which ends in .TMP.
AnsiString PendingFileName(const AnsiString& fileName);

// Replaces the file by `text` as one step where the system can: a reader opens the old
// text or the new one, never a mix. The 95 family cannot rename over a file: there the
// old file is deleted first, and a reader may find no file for that moment, but still
// never a mix. Raises an Exception that names the file and gives the system's reason
// when the text cannot be written; no pending file is left behind, and the old file
// stays as it was (on the 95 family it may be gone).
void ReplacePageFile(const AnsiString& fileName, const AnsiString& text);

// Whether the file holds `text` and nothing else; false when it cannot be read.
bool PageFileHolds(const AnsiString& fileName, const AnsiString& text);

// What the file holds, `most` bytes at the most; false when it cannot be read.
bool ReadPageFile(const AnsiString& fileName, size_t most, AnsiString& held);

enum class PageFileDeletion {
  Deleted,
  Gone,    // there was no such file: as good as deleted
  Failed,  // the file is still there, or its folder could not be reached
};
PageFileDeletion DeletePageFile(const AnsiString& fileName);

// Deletes the pending files of this prefix that a run which was killed left in the
// folder (ending in a separator); those of other prefixes stay. How many it deleted.
int RemoveLeftoverPendingFiles(const AnsiString& folder, const AnsiString& prefix);

// The system's text for an error code, without the line end.
AnsiString SystemErrorText(DWORD error);

#endif
