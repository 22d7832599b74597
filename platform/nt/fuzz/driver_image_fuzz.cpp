// Fuzz target for the kernel's loading of driver images. The first input byte picks what
// the rest is:
// - even: an image file, which only the kernel's check of driver files reads; the check
//   must read nothing outside the file and name a reason for whatever it refuses;
// - odd: where to cut tele.sys (4 bytes); a cut image the check refuses is started as the
//   service, which must fail before the host's loader maps it, as a cut copy of the driver
//   once brought the machine down inside that loader. Cuts the check lets through are not
//   started here: the driver's unload would take its coverage counters away under the
//   fuzzer (the driver's tests start the whole image).
#include <ntddk.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "nt/kernel.h"
#include "pc/testing/virtual_machine.h"
#include "src/driver_file.h"
#include "tele_service.h"

namespace {

const std::string& Tele() {
  static const std::string bytes = [] {
    std::ifstream file(TELE_DRIVER_FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pc::testing::VirtualMachine vm("Registry=system.reg\n",
                                        {{"system.reg", teletest::ServiceRegistry(nullptr)}});
  if (size == 0) return 0;
  const std::string path = vm.Path("system32/drivers/tele.sys");
  std::filesystem::remove(path);
  if (data[0] % 2 == 0) {
    pc::testing::WriteFile(path, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::string why = nt::detail::CheckDriverFile(path);
    if (!why.empty() && why.find(path) == std::string::npos) std::abort();
    return 0;
  }
  uint32_t cut = 0;
  for (size_t i = 1; i < 5 && i < size; ++i) cut |= uint32_t(data[i]) << (8 * (i - 1));
  pc::testing::WriteFile(path, Tele().substr(0, cut % (Tele().size() + 1)));
  if (nt::detail::CheckDriverFile(path).empty()) return 0;
  if (nt::LoadService("tele") != STATUS_DRIVER_UNABLE_TO_LOAD) std::abort();
  return 0;
}
