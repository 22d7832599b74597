#include "writtenfiles.h"

#include <Classes.hpp>

#include <cstdint>
#include <functional>
#include <string_view>

#include "pagefile.h"

namespace {

// The size of the file, or -1 where it cannot be opened.
int64_t SizeOf(const AnsiString& fileName) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    return static_cast<int64_t>(stream.Size);
  } catch (...) {
    return -1;
  }
}

}  // namespace

bool TWrittenFiles::Unchanged(int pageNumber, size_t digest, const AnsiString& fileName) const {
  const auto known = pages_.find(pageNumber);
  if (known == pages_.end() || known->second.digest != digest) return false;
  // The size alone needs no read of the file.
  if (rule_ == TUnchangedRule::SameSize)
    return SizeOf(fileName) == static_cast<int64_t>(known->second.size);
  // One byte more than was written: a longer file reads more.
  AnsiString held;
  if (!ReadPageFile(fileName, known->second.size + 1, held) || held.size() != known->second.size)
    return false;
  return HashOf(held) == digest;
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
