// Fuzz target for the machine profile: any text, read and checked against the sections
// and keys of the parts it names, as a boot does before any part starts. A fault must be a
// ConfigError that names the profile; anything else escaping stops the run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/parts.h"
#include "pc/profile.h"
#include "pc/testing/virtual_machine.h"

namespace {

// A folder with what profiles refer to by default: system32 and a registry. Removed when
// the run ends.
struct Folder {
  Folder() {
    pc::testing::WriteFile(path + "/system32/KELDRIN.BIN", "");
    pc::testing::WriteFile(path + "/system.reg", "REGEDIT4\n");
  }
  ~Folder() { std::filesystem::remove_all(path); }
  const std::string path = pc::testing::MakeTempDir();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folder folder;
  const std::string path = folder.path + "/machine.ini";
  try {
    const pc::Profile profile =
        pc::Profile::Parse(path, std::string(reinterpret_cast<const char*>(data), size));
    std::vector<pc::ProfileSection> sections;
    std::vector<pc::ProfileKey> keys;
    for (const pc::PartDescription& part : pc::LoadParts(profile)) {
      sections.insert(sections.end(), part.sections.begin(), part.sections.end());
      keys.insert(keys.end(), part.keys.begin(), part.keys.end());
    }
    profile.Check(sections, keys, pc::PartElsewhere);
  } catch (const pc::ConfigError& error) {
    if (std::string(error.what()).rfind(path + ":", 0) != 0) std::abort();
  }
  return 0;
}
