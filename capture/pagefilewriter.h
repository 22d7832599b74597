// The page file writer: a snapshot of a page from the capture thread becomes the page's
// file in the output folder (and its picture, with HTML=1), or takes them away when it
// holds no subpage. A file that already holds what would be written stays as it is; one
// that somebody removed or changed is written again. A snapshot whose files could not be
// written or deleted waits here for the next attempt. It knows no window: the main window
// hands the snapshots over and shows what the writer answers.
#ifndef CAPTURE_PAGEFILEWRITER_H
#define CAPTURE_PAGEFILEWRITER_H

#include <memory>

#include <System.hpp>

#include "captureoptions.h"
#include "pagestore.h"
#include "picturefolder.h"
#include "writtenfiles.h"

enum class TStoreResult {
  Written,    // a file of the page was written
  Unchanged,  // its files held the page already
  Deleted,    // its files are gone (some may have been gone already)
  Failed,     // the snapshot waits for another attempt
};

struct TStoreAnswer {
  TStoreResult result = TStoreResult::Unchanged;
  int pageNumber = 0;
  // The snapshot held no subpage: the page's files were to go. A failure to delete them
  // is no write error, and nobody is told of it.
  bool deleting = false;
  // A failed write: the file and the system's reason, once for each run of failed
  // writes; empty otherwise.
  AnsiString news;
};

class TPageFileWriter {
 public:
  // `outputDir` ends in a path separator, as OUTPUTDIR does; `pictures` is HTML=1.
  TPageFileWriter(const AnsiString& outputDir, const AnsiString& prefix, TPageTextMode text,
                  bool pictures);

  // Writes or deletes the files of the snapshot, which the writer owns from here on.
  TStoreAnswer Store(std::unique_ptr<TPage> snapshot);
  // The snapshot waiting for another attempt, or null; the writer's.
  TPage* Waiting() const { return waiting_.get(); }
  // Tries the waiting snapshot again; when one waits.
  TStoreAnswer Retry() { return Store(std::move(waiting_)); }
  // At every storing tick: the pictures' index follows them.
  void Tick();

 private:
  TStoreAnswer Write(TPage& snapshot);
  TStoreAnswer Delete(const TPage& snapshot);

  AnsiString outputDir_;
  AnsiString prefix_;
  TPageTextMode text_;
  std::unique_ptr<TPictureFolder> pictures_;          // none without HTML=1
  TWrittenFiles written_{TUnchangedRule::SameBytes};  // the page files
  std::unique_ptr<TPage> waiting_;
  bool failureTold_ = false;  // the run of failed writes under way was told
};

#endif
