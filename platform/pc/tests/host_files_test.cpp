// Files found whatever the case of their names, as Windows finds them.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "pc/folder_listings.h"
#include "pc/host_files.h"
#include "pc/ini_file.h"
#include "pc/testing/virtual_machine.h"

namespace {

TEST(FileInAnyCase, FindsEachPartOfThePathInAnyCaseAndKeepsWhatIsNotThere) {
  const std::string dir = pc::testing::MakeTempDir();
  pc::testing::WriteFile(dir + "/System32/Drivers/tele.sys", "x");
  pc::testing::WriteFile(dir + "/System32/KELDRIN.BIN", "x");
  const struct {
    std::string given, found;
  } kCases[] = {
      {dir + "/System32/KELDRIN.BIN", dir + "/System32/KELDRIN.BIN"},  // as it is
      {dir + "/system32/keldrin.bin", dir + "/System32/KELDRIN.BIN"},
      {dir + "/SYSTEM32/DRIVERS/TELE.SYS", dir + "/System32/Drivers/tele.sys"},
      // A file to be made keeps its name, in the folder that is there.
      {dir + "/system32/drivers/new.sys", dir + "/System32/Drivers/new.sys"},
      {dir + "/system32/nowhere/tele.sys", dir + "/System32/nowhere/tele.sys"},
      // Short names and long ones are looked for in different ways.
      {dir + "/system32/~ct1.1ab", dir + "/System32/~CT1.1Ab"},
      {dir + "/system32/~ct1.1ac", dir + "/System32/~ct1.1ac"},
      {dir + "/system32/drivers/a-long-name.sys", dir + "/System32/Drivers/A-Long-Name.SYS"},
      {dir + "/system32/drivers/another-long-name.sys",
       dir + "/System32/Drivers/another-long-name.sys"},
      // A link is an entry of its folder wherever it leads.
      {dir + "/system32/LOST", dir + "/System32/lost"},
  };
  pc::testing::WriteFile(dir + "/System32/~CT1.1Ab", "x");
  pc::testing::WriteFile(dir + "/System32/Drivers/A-Long-Name.SYS", "x");
  std::filesystem::create_symlink(dir + "/nothing", dir + "/System32/lost");
  for (const auto& c : kCases) EXPECT_EQ(pc::FileInAnyCase(c.given), c.found) << c.given;

  // Names that differ in case only, which Windows would not allow: one of them.
  for (const char* name : {"Twin", "TWIN", "long-Twin", "LONG-TWIN"})
    pc::testing::WriteFile(dir + "/" + name, "x");
  for (const char* given : {"twin", "long-twin"}) {
    const std::string found = pc::FileInAnyCase(dir + "/" + given);
    EXPECT_TRUE(pc::EqualNoCase(found, dir + "/" + given) && std::filesystem::exists(found))
        << found;
  }
  std::filesystem::remove_all(dir);
}

// The folder's listing is remembered after the first look: what anybody changes in the
// folder afterwards must still be found.
TEST(FileInAnyCase, FindsWhatChangedInTheFolderSinceItWasRead) {
  const std::string dir = pc::testing::MakeTempDir();
  const std::string asked = dir + "/~long-page-name.html.tmp";
  EXPECT_EQ(pc::FileInAnyCase(asked), asked);  // not there: the folder is read
  const std::string made = dir + "/~Long-Page-Name.HTML.tmp";
  pc::testing::WriteFile(made, "x");
  EXPECT_EQ(pc::FileInAnyCase(asked), made);
  const std::string renamed = dir + "/~LONG-page-name.html.TMP";
  std::filesystem::rename(made, renamed);
  EXPECT_EQ(pc::FileInAnyCase(asked), renamed);
  // Two names exchanged in one step are told as two moves; both names stay.
  const std::string other = dir + "/~Other-Page-Name.HTML.tmp";
  pc::testing::WriteFile(other, "y");
  ASSERT_EQ(::renameat2(AT_FDCWD, renamed.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0);
  EXPECT_EQ(pc::FileInAnyCase(asked), renamed);
  EXPECT_EQ(pc::FileInAnyCase(dir + "/~other-page-name.html.tmp"), other);
  std::filesystem::remove(other);
  std::filesystem::remove(renamed);
  EXPECT_EQ(pc::FileInAnyCase(asked), asked);
  // Short names are answered from the listing as well.
  pc::testing::WriteFile(dir + "/~CT1.1Ab", "x");
  EXPECT_EQ(pc::FileInAnyCase(dir + "/~ct1.1ab"), dir + "/~CT1.1Ab");

  // Another folder in the same place, perhaps on the same inode.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  EXPECT_EQ(pc::FileInAnyCase(dir + "/~ct1.1ab"), dir + "/~ct1.1ab");
  const std::string again = dir + "/~LONG-PAGE-NAME.HTML.TMP";
  pc::testing::WriteFile(again, "x");
  EXPECT_EQ(pc::FileInAnyCase(asked), again);
  std::filesystem::remove_all(dir);
}

// A program's own exchange of two names is told to the listing, which then keeps both
// without looking; one told of but not made leaves two renames what they are.
TEST(FileInAnyCase, KeepsBothNamesOfAnExchangeItWasToldOf) {
  const std::string dir = pc::testing::MakeTempDir();
  const std::string pending = dir + "/~Page-Name.TXT.tmp", page = dir + "/Page-Name.TXT";
  pc::testing::WriteFile(pending, "new");
  pc::testing::WriteFile(page, "old");
  EXPECT_EQ(pc::FileInAnyCase(dir + "/page-name.txt"), page);  // the folder is read
  pc::ExpectExchange(dir, "~Page-Name.TXT.tmp", "Page-Name.TXT");
  ASSERT_EQ(::renameat2(AT_FDCWD, pending.c_str(), AT_FDCWD, page.c_str(), RENAME_EXCHANGE), 0);
  std::filesystem::remove(pending);
  EXPECT_EQ(pc::FileInAnyCase(dir + "/page-name.txt"), page);
  EXPECT_EQ(pc::FileInAnyCase(dir + "/~page-name.txt.tmp"), dir + "/~page-name.txt.tmp");

  pc::testing::WriteFile(pending, "new");
  pc::ExpectExchange(dir, "~Page-Name.TXT.tmp", "Page-Name.TXT");
  pc::ExpectExchange("", "", "");  // the exchange failed
  std::filesystem::rename(pending, page);
  std::filesystem::rename(page, pending);
  EXPECT_EQ(pc::FileInAnyCase(dir + "/page-name.txt"), dir + "/page-name.txt");
  EXPECT_EQ(pc::FileInAnyCase(dir + "/~page-name.txt.tmp"), pending);
  std::filesystem::remove_all(dir);
}

}  // namespace
