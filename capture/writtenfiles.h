// What one output of the page file writer (the page files, the pictures) wrote in this
// run, page by page, and its rule for a page that is unchanged: the page has the digest it
// had when its file was written last, and the file still reads back as written then. A
// file that somebody removed or changed is so written again, though its page did not
// change. The digest is the output's to give, and how closely the file is compared is its
// rule's:
// - SameBytes, for the page files: the digest is the hash of the text, which is the
//   file's bytes, and the file must read back to the same hash.
// - SameSize, for the pictures: the digest is of what the picture shows below the header
//   row (the header's clock alone is no change), so the markup written is not at hand, and
//   keeping a hash of every picture would cost as much again as comparing it; the file must
//   read back with the size written. A change that keeps the size is not seen until the
//   page changes.
#ifndef CAPTURE_WRITTENFILES_H
#define CAPTURE_WRITTENFILES_H

#include <cstddef>
#include <unordered_map>

#include <System.hpp>

enum class TUnchangedRule { SameBytes, SameSize };

class TWrittenFiles {
 public:
  explicit TWrittenFiles(TUnchangedRule rule) : rule_(rule) {}

  // Whether `fileName`, the page's file, still holds what was written for the page when
  // it had `digest`. Reads the file only when the digest is the one written.
  bool Unchanged(int pageNumber, size_t digest, const AnsiString& fileName) const;
  // After `size` bytes replaced the page's file, the page having `digest`.
  void Wrote(int pageNumber, size_t digest, size_t size);
  // After the page's file was deleted.
  void Forget(int pageNumber);

  // The hash of a file's bytes, the page's digest under SameBytes.
  static size_t HashOf(const AnsiString& bytes);

 private:
  struct Written {
    size_t digest;
    size_t size;  // of the file written
  };
  TUnchangedRule rule_;
  std::unordered_map<int, Written> pages_;
};

#endif
