// Fuzz target for the REGEDIT4 reader: any text. A fault must be a ConfigError that names
// the file; what is read must be findable under its own path, with values that keep to
// their types.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/ini_file.h"
#include "pc/regedit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = "fuzz.reg";
  try {
    const pc::Registry registry =
        pc::Registry::Parse(path, std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [lower, key] : registry.keys()) {
      if (registry.Find(key.path) != &key) std::abort();
      for (const pc::RegValue& value : key.values) {
        if (key.Find(value.name) == nullptr) std::abort();
        // A dword written as hex(4) holds its four bytes as the number too.
        if (value.type == pc::kRegDword && !value.data.empty() &&
            (value.data.size() != 4 ||
             value.dword != (value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                             uint32_t(value.data[3]) << 24)))
          std::abort();
      }
    }
  } catch (const pc::ConfigError& error) {
    if (std::string(error.what()).rfind(path + ":", 0) != 0) std::abort();
  }
  return 0;
}
