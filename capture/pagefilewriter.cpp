/*
 * Turns page snapshots into files: Store sends a snapshot holding subpages to Write and an empty
 * one to Delete, and keeps a failed snapshot in waiting_ until Retry hands it back to Store. Write
 * renders the text, skips the replace when written_ finds the digest unchanged, then stores the
 * picture; any Exception becomes Failed.
 */
#include "pagefilewriter.h"

#include <SysUtils.hpp>

#include "pagefile.h"
#include "pagetext.h"

TPageFileWriter::TPageFileWriter(const AnsiString& outputDir, const AnsiString& prefix,
                                 TPageTextMode text, bool pictures)
    : outputDir_(outputDir),
      prefix_(prefix),
      text_(text),
      pictures_(pictures ? std::make_unique<TPictureFolder>(outputDir, prefix) : nullptr) {}

TStoreAnswer TPageFileWriter::Store(std::unique_ptr<TPage> snapshot) {
  TStoreAnswer answer = snapshot->Count > 0 ? Write(*snapshot) : Delete(*snapshot);
  answer.pageNumber = snapshot->PageNumber;
  // Only a failure keeps the snapshot; a later failure replaces the one that waited, and any other
  // result frees it here.
  if (answer.result == TStoreResult::Failed) waiting_ = std::move(snapshot);
  return answer;
}

TStoreAnswer TPageFileWriter::Write(TPage& snapshot) {
  TStoreAnswer answer;
  const AnsiString fileName = PageFileName(outputDir_, prefix_, snapshot.PageNumber);
  try {
    // Most changes of a page are in what its file does not show (mosaics, colours).
    const AnsiString text = RenderPage(&snapshot, text_);
    const size_t digest = TWrittenFiles::HashOf(text);
    // The digest is recorded only after ReplacePageFile returns, so a write that throws leaves the
    // old record.
    if (!written_.Unchanged(snapshot.PageNumber, digest, fileName)) {
      ReplacePageFile(fileName, text);
      written_.Wrote(snapshot.PageNumber, digest, text.size());
      answer.result = TStoreResult::Written;
    }
    // A stored picture makes the answer Written even when the text file was unchanged.
    if (pictures_ && pictures_->Store(&snapshot)) answer.result = TStoreResult::Written;
    // Any success ends the run of failures, so the next failure's reason is told again.
    failureTold_ = false;
  } catch (const Exception& failure) {
    answer.result = TStoreResult::Failed;
    // Once for each run of failures: the window says that writing fails, this says why.
    if (!failureTold_) answer.news = failure.Message;
    failureTold_ = true;
  }
  return answer;
}

TStoreAnswer TPageFileWriter::Delete(const TPage& snapshot) {
  TStoreAnswer answer;
  answer.deleting = true;
  // Stays Failed unless every step below succeeds; each early return reports it.
  answer.result = TStoreResult::Failed;
  const int number = snapshot.PageNumber;
  if (DeletePageFile(PageFileName(outputDir_, prefix_, number)) == PageFileDeletion::Failed)
    return answer;
  // The record goes only once the file is deleted or was already absent; a failed delete keeps it.
  written_.Forget(number);
  if (pictures_ && !pictures_->Remove(number)) return answer;
  answer.result = TStoreResult::Deleted;
  return answer;
}

void TPageFileWriter::Tick() {
  if (pictures_) pictures_->Tick();
}
