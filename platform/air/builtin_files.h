// The page files of the built-in service, compiled in by the build (embed_files.cmake).
#pragma once

#include <cstddef>

namespace air {

struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  size_t size;
};

extern const EmbeddedFile kBuiltinFiles[];
extern const size_t kBuiltinFileCount;

}  // namespace air
