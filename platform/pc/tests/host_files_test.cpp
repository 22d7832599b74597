// Files found whatever the case of their names, as Windows finds them.
#include <gtest/gtest.h>

#include "pc/host_files.h"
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
  };
  for (const auto& c : kCases) EXPECT_EQ(pc::FileInAnyCase(c.given), c.found) << c.given;
  std::filesystem::remove_all(dir);
}

}  // namespace
