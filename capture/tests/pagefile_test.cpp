// Page files replaced in one step: what a reader sees meanwhile, and what a failed
// replacement leaves.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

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

// A reader polling the file while it is rewritten again and again, with texts of two
// lengths, reads one of them whole every time: never a mix, never a short file, never no
// file at all.
TEST(PageFile, ReaderSeesTheOldPageOrTheNewOneNeverAMix) {
  pc::testing::VirtualMachine vm;
  const std::string name = vm.Path("CT1.100");
  const std::string two = Lines(48, 'A'), one = Lines(24, 'B');
  ReplacePageFile(name, two);
  std::atomic<bool> done{false};
  int reads = 0, torn = 0;
  std::thread reader([&] {
    while (!done.load()) {
      const std::string seen = ReadAll(name);
      ++reads;
      if (seen != one && seen != two) ++torn;
    }
  });
  for (int i = 0; i < 3000; ++i) ReplacePageFile(name, i % 2 ? two : one);
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, 0);
  EXPECT_FALSE(std::filesystem::exists(PendingFileName(name)));
}

// When the new text cannot be written or cannot take the file's place, the old file
// stays as it was and no pending file is left behind.
TEST(PageFile, FailedReplacementLeavesTheOldFileAndNothingElse) {
  pc::testing::VirtualMachine vm;
  const std::string name = vm.Path("CT1.100");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string fileName;
  };
  const Case cases[] = {
      {"the folder is missing", [] {}, vm.Path("missing/CT1.100")},
      {"the page file is a folder", [&] { std::filesystem::create_directory(vm.Path("CT1.1FF")); },
       vm.Path("CT1.1FF")},
      {"the pending name is taken by a folder",
       [&] { std::filesystem::create_directory(PendingFileName(name)); }, name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::testing::WriteFile(name, "old");
    c.arrange();
    EXPECT_THROW(ReplacePageFile(c.fileName, "new"), Exception);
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
  pc::testing::WriteFile(pages + "~Ct1.1aB", "left over");
  ReplacePageFile(pages + "CT1.1AB", "new");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pages))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"ct1.1ab"});
  EXPECT_EQ(ReadAll(pages + "ct1.1ab"), "new");
  EXPECT_TRUE(PageFileHolds(pages + "CT1.1AB", "new"));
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
