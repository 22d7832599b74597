// Page files replaced in one step: what a reader sees meanwhile, and what a failed
// replacement leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <SysUtils.hpp>

#include "pagefile.h"
#include "pc/testing/virtual_machine.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(none)";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Lines(int count, char c) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(40, c) + "\r\n";
  return text;
}

// The machine's family: NT replaces a file in one step, 95 deletes it first.
class PageFileOn : public ::testing::TestWithParam<bool> {  // true: the 95 family
 protected:
  PageFileOn() : vm(GetParam() ? "Windows=95\n" : "Windows=NT\n") {}
  pc::testing::VirtualMachine vm;
};

INSTANTIATE_TEST_SUITE_P(PageFile, PageFileOn, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Win95" : "NT"; });

// A reader polling the file while it is rewritten again and again, with texts of two
// lengths, reads one of them whole every time: never a mix, never a short file. On NT
// the file is always there; on 95 it may be missing for a moment.
TEST_P(PageFileOn, ReaderSeesTheOldPageOrTheNewOneNeverAMix) {
  const bool win95 = GetParam();
  const std::string name = vm.Path("CT1.100");
  const std::string two = Lines(48, 'A'), one = Lines(24, 'B');
  ReplacePageFile(name, two);
  std::atomic<bool> done{false};
  int reads = 0, torn = 0, missing = 0;
  std::thread reader([&] {
    while (!done.load()) {
      const std::string seen = ReadAll(name);
      ++reads;
      if (seen == "(none)")
        ++missing;
      else if (seen != one && seen != two)
        ++torn;
    }
  });
  for (int i = 0; i < 3000; ++i) ReplacePageFile(name, i % 2 ? two : one);
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  if (!win95) {
    EXPECT_EQ(missing, 0) << "of " << reads << " reads";
  }
  EXPECT_GT(reads, 0);
  EXPECT_EQ(ReadAll(name), two);
  EXPECT_FALSE(std::filesystem::exists(PendingFileName(name)));
}

// When the new text cannot be written or cannot take the file's place, the old file
// stays as it was and no pending file is left behind.
TEST_P(PageFileOn, FailedReplacementLeavesTheOldFileAndNothingElse) {
  const std::string name = vm.Path("CT1.100");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string fileName;
    const char* why;  // the system's reason, as the error gives it
  };
  const Case cases[] = {
      {"the folder is missing", [] {}, vm.Path("missing/CT1.100"),
       "The system cannot find the path specified."},
      {"the page file is a folder", [&] { std::filesystem::create_directory(vm.Path("CT1.1FF")); },
       vm.Path("CT1.1FF"), "Access is denied."},
      {"the pending name is taken by a folder",
       [&] { std::filesystem::create_directory(PendingFileName(name)); }, name,
       "Access is denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::testing::WriteFile(name, "old");
    c.arrange();
    try {
      ReplacePageFile(c.fileName, "new");
      ADD_FAILURE() << "replaced";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "Cannot write " + c.fileName + ": " + c.why);
    }
    EXPECT_EQ(ReadAll(name), "old");
    EXPECT_FALSE(std::filesystem::is_regular_file(PendingFileName(c.fileName)));
  }
}

// Names match in any case, as on Windows: the page file and a pending file left behind
// under another case are the ones used, and no second file appears beside them.
TEST(PageFile, ReplacementUsesTheFilesThereWhateverTheCaseOfTheirNames) {
  pc::testing::VirtualMachine vm;
  const std::string pages = vm.Path("pages/");
  pc::testing::WriteFile(pages + "ct1.1ab", "old");
  pc::testing::WriteFile(pages + "~Ct1.1aB.TMP", "left over");
  ReplacePageFile(pages + "CT1.1AB", "new");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pages))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"ct1.1ab"});
  EXPECT_EQ(ReadAll(pages + "ct1.1ab"), "new");
  EXPECT_TRUE(PageFileHolds(pages + "CT1.1AB", "new"));
}

// Pending files sit beside the pages under names no page-file pattern takes; those of
// this prefix that a killed run left go at start, any other file stays.
TEST(PageFile, PendingNamesEscapePagePatternsAndLeftoversOfThisPrefixGo) {
  pc::testing::VirtualMachine vm;
  EXPECT_EQ(PendingFileName("C:\\pages\\CT1.1A5"), "C:\\pages\\~CT1.1A5.tmp");
  const std::string pages = vm.Path("pages/");
  const std::vector<std::string> gone = {"~CT1.100.tmp", "~ct1.1ab.TMP"};
  const std::vector<std::string> kept = {
      "CT1.100", "~CT2.100.tmp", "~CT1.1000.tmp", "~CT1.10G.tmp", "~CT1.100", "~CT.100.tmp",
  };
  for (const auto& names : {gone, kept})
    for (const std::string& name : names) pc::testing::WriteFile(pages + name, "x");
  std::filesystem::create_directory(pages + "~CT1.200.tmp");
  EXPECT_EQ(RemoveLeftoverPendingFiles(pages, "CT1"), 2);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pages))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = kept;
  expected.push_back("~CT1.200.tmp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(RemoveLeftoverPendingFiles(vm.Path("missing/"), "CT1"), 0);
}

TEST(PageFile, DeletionTellsAFileAlreadyGoneFromOneThatStays) {
  pc::testing::VirtualMachine vm;
  pc::testing::WriteFile(vm.Path("CT1.100"), "text");
  std::filesystem::create_directory(vm.Path("CT1.101"));
  EXPECT_EQ(DeletePageFile(vm.Path("CT1.100")), PageFileDeletion::Deleted);
  EXPECT_FALSE(std::filesystem::exists(vm.Path("CT1.100")));
  EXPECT_EQ(DeletePageFile(vm.Path("CT1.100")), PageFileDeletion::Gone);
  EXPECT_EQ(DeletePageFile(vm.Path("CT1.101")), PageFileDeletion::Failed);
  EXPECT_EQ(DeletePageFile(vm.Path("missing/CT1.100")), PageFileDeletion::Failed);
}

}  // namespace
