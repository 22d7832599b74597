// What one output of the page file writer (the text files, the pictures) wrote in this
// run, page by page, and the one rule by which it takes a page as unchanged: the page has
// the digest it had when its file was written last, and the file still reads back as
// what was written then (its size and a hash of its bytes). A file that somebody removed
// or changed is so written again, though its page did not change. Which digest a page has
// is the output's to say: the text itself for a page file; for a picture what it shows
// below the header row, whose clock alone is no change.
#ifndef CAPTURE_WRITTENFILES_H
#define CAPTURE_WRITTENFILES_H

#include <cstddef>
#include <unordered_map>

#include <System.hpp>

class TWrittenFiles {
 public:
  // Whether `fileName`, the page's file, still holds what was written for the page when
  // it had `digest`. Reads the file only when the digest is the one written.
  bool Unchanged(int pageNumber, size_t digest, const AnsiString& fileName) const;
  // After `content` replaced the page's file, the page having `digest`.
  void Wrote(int pageNumber, size_t digest, const AnsiString& content);
  // After the page's file was deleted.
  void Forget(int pageNumber);

 private:
  struct Written {
    size_t digest;
    size_t size;  // of the file written
    size_t hash;  // of its bytes
  };
  std::unordered_map<int, Written> pages_;
};

#endif
