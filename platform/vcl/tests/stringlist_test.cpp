/*
 * Tests how TStringList loads text through the emulated machine's file calls: line endings, a NUL
 * that ends the text, empty files, open failures and index checks. Input files are written with
 * plain host streams into one temporary folder per process. A function-local static creates that
 * folder on first use and removes it when the program exits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Classes.hpp"
#include "pc/testing/virtual_machine.h"

namespace {

// Writes a file in a folder of this test program's own, beside nothing else.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  // The folder name carries the process id, so two runs at once do not share it. Removal ignores
  // errors, so the cleanup at exit cannot throw.
  struct TempDir {
    TempDir()
        : path(std::filesystem::temp_directory_path() /
               ("vcl-stringlist-" + std::to_string(::getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~TempDir() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
  };
  static const TempDir dir;
  const std::string path = (dir.path / name).string();
  // Binary mode writes the line endings and the NUL byte for byte.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(StringList, LinesEndWithCrLfCrOrLfAndNulEndsTheText) {
  pc::testing::BareMachine vm;  // files go through its kernel32
  // Dropping only the literal's terminator keeps the inner NUL. The text splits as a (CR LF), b
  // (CR), c (LF), an empty line (CR LF), and last, which the NUL ends.
  static const char kText[] = "a\r\nb\rc\n\r\nlast\0hidden\n";
  const std::string file =
      WriteFile("stringlist_endings.txt", std::string(kText, sizeof kText - 1));
  TStringList list;
  list.LoadFromFile(file);
  ASSERT_EQ(list.Count, 5);
  EXPECT_EQ(list.Strings[0], "a");
  EXPECT_EQ(list.Strings[1], "b");
  EXPECT_EQ(list[2], "c");
  EXPECT_EQ(list[3], "");
  EXPECT_EQ(list[4], "last");
}

TEST(StringList, LastLineNeedsNoEndAndEmptyFileHasNoLines) {
  pc::testing::BareMachine vm;  // files go through its kernel32
  TStringList list;
  list.Add("old");
  // Loading replaces the earlier "old" line rather than adding to it.
  list.LoadFromFile(WriteFile("stringlist_noend.txt", "x\ny"));
  ASSERT_EQ(list.Count, 2);
  EXPECT_EQ(list[1], "y");
  list.LoadFromFile(WriteFile("stringlist_empty.txt", ""));
  EXPECT_EQ(list.Count, 0);
}

TEST(StringList, OpenFailureNamesTheFullPath) {
  pc::testing::BareMachine vm;  // files go through its kernel32
  TStringList list;
  // What stands there, when something does.
  for (const auto& [name, why] :
       {std::pair<std::string, std::string>{"no_such_dir/channels.dta", ""},
        {".", ": a folder, not a file"}}) {
    // Relative names are reported in absolute form, against the current directory.
    const std::string full = std::filesystem::absolute(name).string();
    try {
      list.LoadFromFile(name);
      ADD_FAILURE() << name;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message, "Cannot open file " + full + why);
    }
  }
}

TEST(StringList, IndexOfIgnoresCaseAndBadIndicesRaise) {
  TStringList list;
  list.Add("I");
  list.Add("III");
  // Matches whole strings regardless of case, so "II" does not find "III".
  EXPECT_EQ(list.IndexOf("iii"), 1);
  EXPECT_EQ(list.IndexOf("II"), -1);
  try {
    list.Strings[2];
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, "List index out of bounds (2)");
  }
  EXPECT_THROW(list.Delete(-1), EStringListError);
  // Index 2 is out of bounds for reading, but inserting at the count appends.
  list.Insert(2, "end");
  EXPECT_EQ(list.Strings[2], "end");
}

}  // namespace
