// Page files on disk, changed so that a reader never sees a page half written.
#ifndef CAPTURE_PAGEFILE_H
#define CAPTURE_PAGEFILE_H

#include <System.hpp>

// Where the new text of a page file is written before it takes the file's place: the
// same folder, so that the rename stays on one volume; "~" in front of the name.
AnsiString PendingFileName(const AnsiString& fileName);

// Replaces the file by `text` as one step: a reader opens the old text or the new one,
// never a mix. Raises an Exception when the text cannot be written; the old file then
// stays as it was and no pending file is left behind.
void ReplacePageFile(const AnsiString& fileName, const AnsiString& text);

// Whether the file holds `text` and nothing else; false when it cannot be read.
bool PageFileHolds(const AnsiString& fileName, const AnsiString& text);

enum class PageFileDeletion {
  Deleted,
  Gone,    // there was no such file: as good as deleted
  Failed,  // the file is still there, or its folder could not be reached
};
PageFileDeletion DeletePageFile(const AnsiString& fileName);

#endif
