// The driver image is a module of its own that imports nothing but the kernel's calls.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "elf_symbols.h"
#include "nt/kernel.h"
#include "pc/testing/virtual_machine.h"
#include "tele_service.h"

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

// A cut copy of the driver or a file that is no driver at all is refused before the host's
// loader maps it (a cut one once brought the machine down with SIGBUS inside the loader).
TEST(TeleImage, ACutOrForeignImageIsRefusedBeforeItIsMapped) {
  std::ifstream file(std::string(TELE_SYSTEM_DIR) + "/drivers/tele.sys", std::ios::binary);
  const std::string tele{std::istreambuf_iterator<char>(file), {}};
  struct Case {
    const char* what;
    std::string image;
    int32_t status;
  } cases[] = {
      {"cut to 2000 bytes", tele.substr(0, 2000), STATUS_INVALID_IMAGE_FORMAT},
      {"cut to 8000 bytes", tele.substr(0, 8000), STATUS_INVALID_IMAGE_FORMAT},
      {"cut in half", tele.substr(0, tele.size() / 2), STATUS_INVALID_IMAGE_FORMAT},
      {"a text file", "MZ this is not a driver\n", STATUS_INVALID_IMAGE_FORMAT},
      {"empty", "", STATUS_INVALID_IMAGE_FORMAT},
      // Whole, it loads, and its entry refuses to start without its parameters.
      {"whole", tele, STATUS_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::testing::VirtualMachine vm("Registry=system.reg\n",
                                   {{"system.reg", teletest::ServiceRegistry(nullptr)},
                                    {"system32/drivers/tele.sys", c.image}});
    EXPECT_EQ(nt::LoadService("tele"), c.status);
  }
}

}  // namespace
