// Fuzz target for recordings of 42-byte packets: any file, loaded and played once. What
// goes on air must be the file's whole packets, in order, at most a field's worth at a time.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "air/t42_source.h"
#include "pc/testing/virtual_machine.h"

namespace {

// The recording's file, removed when the run ends.
struct Recording {
  ~Recording() { std::filesystem::remove_all(dir); }
  const std::string dir = pc::testing::MakeTempDir();
  const std::string path = dir + "/fuzz.t42";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Recording recording;
  const std::string& path = recording.path;
  pc::testing::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  auto loaded = air::T42Source::Load(path, /*loop=*/false);
  const size_t whole = size / 42;
  if (!loaded) {
    if (whole != 0 || loaded.error().rfind(path + ":", 0) != 0) std::abort();
    return 0;
  }
  air::T42Source& source = **loaded;
  if (source.size() != whole) std::abort();
  std::vector<air::PacketBytes> field;
  size_t played = 0;
  air::FieldTime t;
  for (; source.NextField(t, field); t.sinceBoot += air::kFieldMicros) {
    if (field.size() > size_t(air::kPacketsPerField)) std::abort();
    for (const air::PacketBytes& p : field)
      if (played >= whole || std::memcmp(p.data(), data + 42 * played++, 42) != 0) std::abort();
    field.clear();
  }
  if (played != whole) std::abort();
  return 0;
}
