// Reads the dynamic symbol table and the dynamic section of an ELF64 shared object, so
// that tests can check what a library exports, what a loadable module imports and which
// libraries a library needs.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct DynamicSymbol {
  std::string name;
  bool defined = false;  // defined in this file (not an import)
  bool global = false;   // global or weak binding
  bool function = false;
  bool object = false;
};

// Throws std::runtime_error when the file cannot be read or is no ELF64 file.
std::vector<DynamicSymbol> ReadDynamicSymbols(const std::string& path);

// Names of the global symbols the file defines (its exports).
std::vector<std::string> ExportedNames(const std::string& path);

// Names of the global symbols the file needs from elsewhere (its imports).
std::vector<std::string> ImportedNames(const std::string& path);

// Every symbol the file defines for others, whatever its kind (what nm -D --defined-only
// lists).
std::vector<std::string> DefinedNames(const std::string& path);

// The libraries the file names as needed (its DT_NEEDED entries), in order.
std::vector<std::string> NeededLibraries(const std::string& path);

}  // namespace testsupport
