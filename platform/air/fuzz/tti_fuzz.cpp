// Fuzz target for teletext page files: any text, parsed; a page that parses is put on air
// alone and sent for a while, its subpages rotating. What parses must keep to the page
// file's ranges, and no field may carry more packets than a field has lines.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "air/programme.h"
#include "air/serial_scheduler.h"
#include "air/tti.h"

namespace {

void CheckRanges(const air::TtiPage& page) {
  if (page.number < 0x100 || page.number > 0x8FF || page.subpages.empty()) std::abort();
  for (const air::TtiSubpage& sub : page.subpages) {
    if (sub.subcode < 0 || sub.subcode > 0x3F7F) std::abort();
    for (const auto& [row, text] : sub.rows) {
      if (row < 0 || row > 25 || text.size() != 40) std::abort();
      for (char c : text)
        if (uint8_t(c) > 0x7F) std::abort();
    }
    if (sub.links)
      for (int link : *sub.links)
        if (link < 0x100 || link > 0x8FF) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "fuzz.tti";
  auto parsed = air::ParseTti(std::string_view(reinterpret_cast<const char*>(data), size), name);
  if (!parsed) {
    if (parsed.error().rfind(name + ":", 0) != 0) std::abort();
    return 0;
  }
  CheckRanges(*parsed);
  auto page = std::make_shared<const air::TtiPage>(std::move(*parsed));
  air::SerialScheduler scheduler(
      std::make_unique<air::FixedProgramme>("FUZZ", 0, air::PageList{page}));
  // Half a minute of air, a field now and then, so that timed and counted rotations turn.
  std::vector<air::PacketBytes> field;
  air::FieldTime t;
  for (int i = 0; i < 100; ++i, t.sinceBoot += 15 * air::kFieldMicros) {
    t.local = t.sinceBoot;
    field.clear();
    scheduler.NextField(t, field);
    if (field.size() > size_t(air::kPacketsPerField)) std::abort();
  }
  return 0;
}
