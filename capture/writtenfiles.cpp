#include "writtenfiles.h"

#include <functional>
#include <string_view>

#include "pagefile.h"

bool TWrittenFiles::Unchanged(int pageNumber, size_t digest, const AnsiString& fileName) const {
  const auto known = pages_.find(pageNumber);
  if (known == pages_.end() || known->second.digest != digest) return false;
  // One byte more than was written: a longer file reads more.
  AnsiString held;
  if (!ReadPageFile(fileName, known->second.size + 1, held) || held.size() != known->second.size)
    return false;
  return rule_ == TUnchangedRule::SameSize || HashOf(held) == digest;
}

void TWrittenFiles::Wrote(int pageNumber, size_t digest, size_t size) {
  pages_[pageNumber] = {digest, size};
}

void TWrittenFiles::Forget(int pageNumber) {
  pages_.erase(pageNumber);
}

size_t TWrittenFiles::HashOf(const AnsiString& bytes) {
  return std::hash<std::string_view>()(bytes);
}
