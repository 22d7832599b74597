#include "writtenfiles.h"

#include <functional>
#include <string_view>

#include "pagefile.h"

namespace {

size_t HashOf(const AnsiString& bytes) {
  return std::hash<std::string_view>()(bytes);
}

}  // namespace

bool TWrittenFiles::Unchanged(int pageNumber, size_t digest, const AnsiString& fileName) const {
  const auto known = pages_.find(pageNumber);
  if (known == pages_.end() || known->second.digest != digest) return false;
  // One byte more than was written: a longer file reads more.
  AnsiString held;
  return ReadPageFile(fileName, known->second.size + 1, held) &&
         held.size() == known->second.size && HashOf(held) == known->second.hash;
}

void TWrittenFiles::Wrote(int pageNumber, size_t digest, const AnsiString& content) {
  pages_[pageNumber] = {digest, content.size(), HashOf(content)};
}

void TWrittenFiles::Forget(int pageNumber) {
  pages_.erase(pageNumber);
}
