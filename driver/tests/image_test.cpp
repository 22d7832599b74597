// The driver image is a module of its own that imports nothing but the kernel's calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "elf_symbols.h"

namespace {

// What the compiler and the sanitizers put into any object, and the memory routines
// that the kernel exports on Windows too.
bool RuntimeName(const std::string& name) {
  for (const char* prefix : {"__asan_", "__ubsan_", "__tsan_", "__sanitizer_", "_ITM_"})
    if (name.rfind(prefix, 0) == 0) return true;
  static const std::set<std::string> names = {
      "__cxa_finalize", "__gmon_start__", "__stack_chk_fail", "memcpy", "memset", "memmove"};
  return names.count(name) != 0;
}

TEST(TeleImage, ImportsOnlyTheKernelsCalls) {
  const std::string image = std::string(TELE_SYSTEM_DIR) + "/drivers/tele.sys";
  const std::vector<std::string> exports = testsupport::ExportedNames(NTOSKRNL_PATH);
  const std::set<std::string> kernel(exports.begin(), exports.end());
  const std::vector<std::string> imports = testsupport::ImportedNames(image);
  ASSERT_FALSE(imports.empty());
  for (const std::string& name : imports)
    EXPECT_TRUE(kernel.count(name) || RuntimeName(name)) << name << " is not a call of the kernel";
  for (const char* call :
       {"IoCreateDevice", "KeSynchronizeExecution", "READ_REGISTER_UCHAR", "DbgPrint"})
    EXPECT_TRUE(std::find(imports.begin(), imports.end(), call) != imports.end()) << call;
  // Its one export is its entry.
  EXPECT_EQ(testsupport::ExportedNames(image), std::vector<std::string>{"DriverEntry"});
}

}  // namespace
