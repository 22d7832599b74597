/*
 * Exercises TFileStream, and one TStringList save, against files in an emulated machine's folder.
 * A stream's Position and Size properties seek and resize it. The open mode decides between
 * creating, reading only and the sharing rules. Failures raise typed exceptions whose messages
 * carry the path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Classes.hpp"
#include "pc/testing/virtual_machine.h"

namespace {

TEST(FileStream, WritesReadsSeeksAndSizes) {
  pc::testing::BareMachine vm;
  // Windows separators in the name reach the same file.
  const std::string name = vm.dir() + "\\data.bin";
  {
    TFileStream out(name, fmCreate);
    out.WriteBuffer("hello world", 11);
    EXPECT_EQ(static_cast<int>(out.Position), 11);
    // Moving to 6 and writing 5 bytes overwrites "world" in place, so Size stays 11.
    out.Position = 6;
    out.WriteBuffer("WORLD", 5);
    EXPECT_EQ(static_cast<int>(out.Size), 11);
  }
  TFileStream in(name, fmOpenRead | fmShareDenyWrite);
  char buffer[16] = {};
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 11);  // a short read is no error
  EXPECT_STREQ(buffer, "hello WORLD");
  in.Position = 0;
  // Unlike Read, ReadBuffer must get all 12 bytes, and the file holds only 11.
  EXPECT_THROW(in.ReadBuffer(buffer, 12), EReadError);
  EXPECT_THROW(in.WriteBuffer("x", 1), EWriteError);  // opened for reading only

  // fmCreate empties an existing file.
  { TFileStream again(name, fmCreate); }
  EXPECT_EQ(std::filesystem::file_size(vm.Path("data.bin")), 0u);
}

TEST(FileStream, FailuresNameTheFullPath) {
  pc::testing::BareMachine vm;
  // The folder "none" does not exist, so both opening and creating fail.
  const std::string missing = vm.Path("none/x.bin");
  try {
    TFileStream s(missing, fmOpenRead);
    FAIL() << "opened";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message, "Cannot open file " + missing);
  }
  try {
    TFileStream s(missing, fmCreate);
    FAIL() << "created";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message, "Cannot create file " + missing);
  }
  EXPECT_THROW(TFileStream(vm.dir(), fmCreate), EFCreateError);  // a folder
}

// Share modes hold as the system holds them: an exclusive open keeps out another
// exclusive one until it closes, not one that shares.
TEST(FileStream, ExclusiveOpensKeepEachOtherOut) {
  pc::testing::BareMachine vm;
  const std::string name = vm.Path("held.bin");
  { TFileStream made(name, fmCreate); }
  {
    TFileStream held(name, fmOpenReadWrite | fmShareExclusive);
    // While held is open, a second exclusive open fails but a sharing one succeeds. Once the block
    // closes, an exclusive reopen works.
    EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareExclusive), EFOpenError);
    TFileStream shared(name, fmOpenRead | fmShareDenyNone);
  }
  TFileStream again(name, fmOpenRead | fmShareExclusive);
}

TEST(FileStream, SizeCutsOrGrowsTheFileAndKeepsThePlaceWithinIt) {
  pc::testing::BareMachine vm;
  TFileStream s(vm.Path("s.bin"), fmCreate);
  s.WriteBuffer("hello world", 11);
  // Cutting the size to 5 pulls Position back from 11 to 5. Growing the size to 8 leaves Position
  // at 2.
  s.Size = 5;
  EXPECT_EQ(static_cast<int>(s.Position), 5);
  s.Position = 2;
  s.Size = 8;
  EXPECT_EQ(static_cast<int>(s.Position), 2);
  EXPECT_EQ(static_cast<int>(s.Size), 8);
}

TEST(StringList, SavesLinesWithCrLf) {
  pc::testing::BareMachine vm;
  TStringList list;
  list.Add("a");
  list.Add("");
  list.SaveToFile(vm.Path("l.txt"));
  TStringList back;
  back.LoadFromFile(vm.Path("l.txt"));
  EXPECT_EQ(back.Count, 2);
  // Each line ends in CR LF: 'a' plus 2 bytes, then 2 bytes for the empty line, 5 bytes in all.
  EXPECT_EQ(std::filesystem::file_size(vm.Path("l.txt")), 5u);
}

}  // namespace
