// The pictures of the page files (GENERAL HTML=1): beside the page files, a folder
// PREFIX-pictures of its own (no page file glob matches it, and two prefixes never share
// one) holds XYZ.html for page file PREFIX.XYZ and index.html, a list of every page with
// its number, its first line of words and the time its picture last changed. Every file
// is replaced in one step, as the page files are. A picture is written with its page
// file; the index, which a busy service would have rewritten many times a second, at
// most once in the time a browser takes to load it again (the times alone once a
// minute), and when the program ends.
#ifndef CAPTURE_PICTUREFOLDER_H
#define CAPTURE_PICTUREFOLDER_H

#include <cstddef>
#include <map>

#include <System.hpp>

#include "pagestore.h"
#include "writtenfiles.h"

class TPictureFolder {
 public:
  // `outputDir` ends in a path separator, as OUTPUTDIR does.
  TPictureFolder(const AnsiString& outputDir, const AnsiString& prefix);
  // Writes the index when it lags behind.
  ~TPictureFolder();
  TPictureFolder(const TPictureFolder&) = delete;
  TPictureFolder& operator=(const TPictureFolder&) = delete;

  // Writes the picture of a snapshot with subpages, unless its file still holds one that
  // shows the same below the header row (the header's clock alone is no change, as for
  // the page store); the folder is made when missing. Whether it wrote the picture.
  // Raises an Exception when the picture cannot be written.
  bool Store(TPage* snapshot);
  // Deletes the picture of a page that lost its page file; false when it is still there.
  bool Remove(int pageNumber);
  // At every storing tick: writes the index when pages or their words changed and it
  // was written longer than a reload ago (or never), or when only times of changes
  // moved, once a minute.
  void Tick();

  AnsiString PictureFileName(int pageNumber) const;

 private:
  struct Picture {
    AnsiString words;    // the first line of the page that has any
    AnsiString changed;  // when, as the index shows it
  };

  void WriteIndex();
  // ReplacePageFile, making the folder when it is missing.
  void Replace(const AnsiString& fileName, const AnsiString& html);

  AnsiString folder_;
  AnsiString prefix_;
  std::map<int, Picture> pictures_;
  // Digests: of the grids, header rows left out.
  TWrittenFiles written_{TUnchangedRule::SameSize};
  bool indexDue_ = true;   // pages or their words changed since the index was written
  bool indexOld_ = false;  // only times of changes did
  TDateTime indexWritten_ = 0;
};

#endif
