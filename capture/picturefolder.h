// The pictures of the page files (GENERAL HTML=1): beside the page files, a folder
// PREFIX-pictures of its own (no page file glob matches it, and two prefixes never share
// one) holds XYZ.html for page file PREFIX.XYZ and index.html, a list of every page with
// its number, its first line of words and the time its picture last changed. Every file
// is replaced in one step, as the page files are.
#ifndef CAPTURE_PICTUREFOLDER_H
#define CAPTURE_PICTUREFOLDER_H

#include <cstddef>
#include <map>

#include <System.hpp>

#include "pagestore.h"

class TPictureFolder {
 public:
  // `outputDir` ends in a path separator, as OUTPUTDIR does.
  TPictureFolder(const AnsiString& outputDir, const AnsiString& prefix);

  // Writes the picture of a snapshot with subpages, unless the one written last is the
  // same; the folder is made when missing. Raises an Exception when the picture cannot
  // be written. The index follows at once when the page is new or its words changed.
  void Store(TPage* snapshot);
  // Deletes the picture of a page that lost its page file; false when it is still there.
  bool Remove(int pageNumber);
  // At every storing tick: writes the index when a write of it failed, or when only the
  // times of changes moved and the index is older than a reload.
  void Tick();

  // The folder, ending in a path separator.
  const AnsiString& Folder() const { return folder_; }
  AnsiString PictureFileName(int pageNumber) const;

 private:
  struct Picture {
    size_t digest;     // of the document written
    AnsiString words;  // the first line of the page that has any
    TDateTime changed;
  };

  void WriteIndex();

  AnsiString folder_;
  AnsiString prefix_;
  std::map<int, Picture> pictures_;
  bool indexDue_ = true;  // pages or their words changed: written at once
  bool indexOld_ = false;  // times of changes moved: written within a reload
  TDateTime indexWritten_ = 0;
};

#endif
