// The library exports names of its module-definition file and nothing else, and needs the
// Win32 calls and nothing else of the system or of the emulated PC, as on Windows it
// imports kernel32 alone.
#include "elf_symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

struct DefExport {
  std::string name;
  int ordinal;
};

// Takes only indented lines holding a name, an at-sign and an ordinal, so headings and blank lines
// drop out; a file that cannot be opened gives an empty list.
std::vector<DefExport> ReadDefFile(const std::string& path) {
  std::ifstream in(path);
  std::vector<DefExport> exports;
  const std::regex line_re(R"(^\s+(\w+)\s+@(\d+)\s*$)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, line_re)) exports.push_back({m[1], std::stoi(m[2])});
  return exports;
}

TEST(Exports, DefFileListsFifteenOrdinalsInOrder) {
  const auto exports = ReadDefFile(VORNAK_DEF_FILE);
  ASSERT_EQ(exports.size(), 15u);
  // Ordinals must run 1, 2, 3 and on in file order with no gap, so the fifteenth entry carries 15.
  for (size_t i = 0; i < exports.size(); ++i) EXPECT_EQ(exports[i].ordinal, int(i) + 1);
}

TEST(Exports, LibraryExportsExactlyTheDefNames) {
  std::set<std::string> def_names;
  for (const auto& e : ReadDefFile(VORNAK_DEF_FILE)) def_names.insert(e.name);
  const auto exported = testsupport::ExportedNames(VORNAK_LIBRARY_FILE);
  const std::set<std::string> exported_names(exported.begin(), exported.end());
  // A set collapses duplicates, so a set smaller than the list means some name appears twice.
  EXPECT_EQ(exported_names.size(), exported.size()) << "a name is exported twice";
  EXPECT_EQ(exported_names, def_names);
  EXPECT_EQ(def_names.size(), 15u);
  const auto defined = testsupport::DefinedNames(VORNAK_LIBRARY_FILE);
  // The names DefinedNames reports for the library must also be exactly the def names, not only
  // the exported ones.
  EXPECT_EQ(std::set<std::string>(defined.begin(), defined.end()), def_names);
}

TEST(Exports, LibraryNeedsKernel32AndNoPartOfTheMachine) {
  const auto needed = testsupport::NeededLibraries(VORNAK_LIBRARY_FILE);
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libkernel32.so"), needed.end());
  for (const std::string& library : needed)
    for (const char* part : {"libemupc", "libntoskrnl", "libvmm95", "libcard", "libair"})
      EXPECT_NE(library.rfind(part, 0), 0u) << library;
}

}  // namespace
