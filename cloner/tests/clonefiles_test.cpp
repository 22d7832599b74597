// Writing a copy over an older one: in one step where the system renames over a file, by
// deleting first where it cannot (the 95 family answers MoveFileEx with "not
// implemented"), and the older copy kept when the rename is refused. The test program's
// own MoveFileExA stands in front of the system's to act as those systems.
#include <dlfcn.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "clonefiles.h"
#include "pc/testing/virtual_machine.h"

namespace {

enum class Rename {
  Works,           // the system's own
  NotImplemented,  // the 95 family: only MoveFile, which never replaces
  Refused,         // a reader holds the target: every rename onto it fails
};
Rename g_rename = Rename::Works;

}  // namespace

extern "C" BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  using Move = BOOL (*)(LPCSTR, LPCSTR, DWORD);
  static const auto system = reinterpret_cast<Move>(dlsym(RTLD_NEXT, "MoveFileExA"));
  // A move without flags never replaces: passed on as it is.
  if (g_rename == Rename::NotImplemented && flags != 0) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  if (g_rename == Rename::Refused) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  return system(from, to, flags);
}

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(WriteFileReplacing, ReplacesInOneStepOrByDeletingFirstAndKeepsTheOldCopyOnARefusal) {
  struct Case {
    const char* what;
    Rename rename;
    bool older;  // an older copy stands there
    bool written;
    const char* after;  // what the target holds then; nullptr: there is none
  } cases[] = {
      {"one step over an older copy", Rename::Works, true, true, "new"},
      {"95: deleting the older copy first", Rename::NotImplemented, true, true, "new"},
      {"95: nothing to delete", Rename::NotImplemented, false, true, "new"},
      {"refused: the older copy stays", Rename::Refused, true, false, "older copy"},
      {"refused: nothing there", Rename::Refused, false, false, nullptr},
  };
  pc::testing::VirtualMachine vm;
  const std::string target = vm.Path("vornak2.vxd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(target);
    if (c.older) pc::testing::WriteFile(target, "older copy");
    g_rename = c.rename;
    EXPECT_EQ(WriteFileReplacing(target.c_str(), "new"), c.written);
    g_rename = Rename::Works;
    if (c.after)
      EXPECT_EQ(ReadFile(target), c.after);
    else
      EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(vm.Path("vornak2.tmp")));
  }
}

}  // namespace
