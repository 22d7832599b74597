// The page file writer without a window: when a store of a page writes its files, for
// each of its outputs (the page file, the page's picture), and what a failed write or
// deletion leaves waiting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "pagefilewriter.h"
#include "packets.h"
#include "pc/testing/virtual_machine.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(none)";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

enum class Output { Text, Picture };

const char* NameOf(Output output) {
  return output == Output::Text ? "page file" : "picture";
}

// Page 7AB with row 1; `clock` stands for the header's clock, which every transmission
// changes.
std::unique_ptr<TPage> Snapshot(const std::string& text, const std::string& clock = "12:00:00") {
  const DecodedPacket rows[] = {testpackets::PageHeader(0x7AB, 0, clock),
                                testpackets::Row(1, text, 7)};
  auto page = std::make_unique<TPage>(0x7AB);
  page->InsertSorted(new TSubPage(0x7AB, 0, 2, rows));
  return page;
}

std::string FileOf(const std::string& folder, Output output) {
  return folder + (output == Output::Text ? "CT1.7AB" : "CT1-pictures/7AB.html");
}

// A writer of page files with pictures (HTML=1) in a folder of a machine of its own.
struct Folder {
  Folder() { std::filesystem::create_directories(path); }
  std::string FileOf(Output output) const { return ::FileOf(path, output); }

  pc::testing::VirtualMachine vm;
  std::string path = vm.Path("pages/");
  TPageFileWriter writer{path, "CT1", TPageTextMode::Czech, true};

  // The file that a writer which never saw the page writes for the snapshot.
  std::string WrittenAfresh(Output output, std::unique_ptr<TPage> snapshot) const {
    const std::string fresh = vm.Path("fresh/");
    std::filesystem::remove_all(fresh);
    std::filesystem::create_directories(fresh);
    TPageFileWriter(fresh, "CT1", TPageTextMode::Czech, true).Store(std::move(snapshot));
    return ReadAll(::FileOf(fresh, output));
  }
};

// A page stored again with only its header's clock changed is written again where its
// file no longer holds what was written: removed, or changed in length or, for a page file,
// in any byte. A picture changed without a change of length is left as it is.
TEST(PageFileWriter, SamePageIsWrittenAgainWhereItsFileNoLongerHoldsIt) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> meanwhile;
    TStoreResult text, picture;  // the answer when it happened to that output's file
  };
  const Case cases[] = {
      {"the file is as written", [](const std::string&) {}, TStoreResult::Unchanged,
       TStoreResult::Unchanged},
      {"somebody removed the file", [](const std::string& file) { std::filesystem::remove(file); },
       TStoreResult::Written, TStoreResult::Written},
      {"somebody wrote other text into it",
       [](const std::string& file) { pc::testing::WriteFile(file, "changed by somebody"); },
       TStoreResult::Written, TStoreResult::Written},
      {"somebody changed its last byte",
       [](const std::string& file) {
         std::string held = ReadAll(file);
         held.back() ^= 1;
         pc::testing::WriteFile(file, held);
       },
       TStoreResult::Written, TStoreResult::Unchanged},
  };
  for (const Output output : {Output::Text, Output::Picture}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(NameOf(output)) + ": " + c.what);
      Folder pages;
      const std::string file = pages.FileOf(output);
      ASSERT_EQ(pages.writer.Store(Snapshot("WEATHER")).result, TStoreResult::Written);
      c.meanwhile(file);
      const std::string before = ReadAll(file);

      const TStoreAnswer answer = pages.writer.Store(Snapshot("WEATHER", "12:00:01"));
      const TStoreResult expected = output == Output::Text ? c.text : c.picture;
      EXPECT_EQ(answer.result, expected);
      EXPECT_EQ(answer.pageNumber, 0x7AB);
      EXPECT_EQ(ReadAll(file), expected == TStoreResult::Unchanged
                                   ? before
                                   : pages.WrittenAfresh(output, Snapshot("WEATHER", "12:00:01")));
      EXPECT_EQ(pages.writer.Waiting(), nullptr);
    }
  }
}

// A file that cannot be written fails the store and keeps the snapshot waiting; why is
// told once for each run of failures. The retry once it can be written writes it.
TEST(PageFileWriter, FailedWriteWaitsIsToldOnceAndIsWrittenByTheRetry) {
  for (const Output output : {Output::Text, Output::Picture}) {
    SCOPED_TRACE(NameOf(output));
    Folder pages;
    const std::string file = pages.FileOf(output);
    std::filesystem::create_directories(file);  // a folder in the file's place

    TStoreAnswer answer = pages.writer.Store(Snapshot("WEATHER"));
    EXPECT_EQ(answer.result, TStoreResult::Failed);
    EXPECT_FALSE(answer.deleting);
    EXPECT_EQ(answer.news, "Cannot write " + file + ": Access is denied.");
    ASSERT_NE(pages.writer.Waiting(), nullptr);
    EXPECT_EQ(pages.writer.Waiting()->PageNumber, 0x7AB);
    answer = pages.writer.Retry();
    EXPECT_EQ(answer.result, TStoreResult::Failed);
    EXPECT_EQ(answer.news, "");
    ASSERT_NE(pages.writer.Waiting(), nullptr);

    std::filesystem::remove(file);
    answer = pages.writer.Retry();
    EXPECT_EQ(answer.result, TStoreResult::Written);
    EXPECT_EQ(pages.writer.Waiting(), nullptr);
    EXPECT_EQ(ReadAll(file), pages.WrittenAfresh(output, Snapshot("WEATHER")));

    // A new run of failures is told again.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    EXPECT_NE(pages.writer.Store(Snapshot("SPORT")).news, "");
  }
}

// A snapshot without subpages deletes the page's files. One that cannot be deleted keeps
// the snapshot waiting without a word; one already gone counts as deleted. The page is
// then new to the writer.
TEST(PageFileWriter, EmptySnapshotDeletesThePagesFiles) {
  for (const Output output : {Output::Text, Output::Picture}) {
    SCOPED_TRACE(NameOf(output));
    Folder pages;
    const std::string file = pages.FileOf(output);
    ASSERT_EQ(pages.writer.Store(Snapshot("WEATHER")).result, TStoreResult::Written);
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);  // a folder in the file's place

    TStoreAnswer answer = pages.writer.Store(std::make_unique<TPage>(0x7AB));
    EXPECT_EQ(answer.result, TStoreResult::Failed);
    EXPECT_TRUE(answer.deleting);
    EXPECT_EQ(answer.news, "");
    ASSERT_NE(pages.writer.Waiting(), nullptr);

    std::filesystem::remove(file);
    answer = pages.writer.Retry();
    EXPECT_EQ(answer.result, TStoreResult::Deleted);
    EXPECT_EQ(pages.writer.Waiting(), nullptr);
    EXPECT_EQ(ReadAll(pages.FileOf(Output::Text)), "(none)");
    EXPECT_EQ(ReadAll(pages.FileOf(Output::Picture)), "(none)");

    EXPECT_EQ(pages.writer.Store(Snapshot("WEATHER")).result, TStoreResult::Written);
    EXPECT_EQ(ReadAll(file), pages.WrittenAfresh(output, Snapshot("WEATHER")));
  }
}

}  // namespace
