#include "air/air_part.h"

#include <memory>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/part.h"

namespace air {
namespace detail {

const pc::PartKind kAir{"air"};

// The stations of one machine as [Air] lists them, with the lines that gave them.
struct MachineAir : pc::Part {
  MachineAir() : pc::Part(kAir) {}
  std::vector<StationEntry> stations;
  std::vector<int> lines;
};

}  // namespace detail

namespace {

using detail::MachineAir;

std::unique_ptr<pc::Part> Boot(pc::Machine& machine) {
  const pc::Profile& profile = machine.profile();
  const pc::IniSection* section = profile.ini().Find("Air");
  if (!section) return nullptr;
  auto owned = std::make_unique<MachineAir>();
  MachineAir& air = *owned;
  for (const pc::IniEntry& entry : section->entries) {
    if (!ParseMHz(entry.key))
      profile.Fail(entry.line,
                   "keys of [Air] are frequencies in MHz, not " + pc::Quoted(entry.key));
    if (entry.value.empty())
      profile.Fail(entry.line, "nothing is said to be received at " + entry.key);
    // 49.75 and 49.750 are one carrier: a second station there would be lost.
    for (size_t i = 0; i < air.stations.size(); ++i)
      if (ParseMHz(air.stations[i].mhz) == ParseMHz(entry.key))
        profile.Fail(entry.line, entry.key + " MHz is the frequency of " + air.stations[i].mhz +
                                     " at line " + std::to_string(air.lines[i]) +
                                     ": one station per frequency");
    air.stations.push_back({entry.key, entry.value, "[Air] " + entry.key});
    air.lines.push_back(entry.line);
  }
  return owned;
}

}  // namespace

Air ReceiverOnTheAir(AirSettings settings) {
  pc::Machine& machine = pc::Machine::Get();
  const pc::Profile& profile = machine.profile();
  static const detail::MachineAir kNoStations;
  const detail::MachineAir* found = machine.Find<detail::MachineAir>(detail::kAir);
  const detail::MachineAir& air = found ? *found : kNoStations;
  settings.resolve = [&profile](const std::string& path) { return profile.Resolve(path); };
  settings.realClock = pc::KeepsPaceWithHost();
  size_t failed = 0;
  Result<Air> built = Air::Build(air.stations, settings, &failed);
  if (!built) profile.Fail(failed < air.lines.size() ? air.lines[failed] : 0, built.error());
  return std::move(built.value());
}

}  // namespace air

// The air as a part of the machine: booted when the profile has an [Air] section, whose
// keys are frequencies of the air's own checking.
PC_PART_ENTRY(pc::PartDescription* part) {
  part->name = "air";
  part->order = pc::kOrderAir;
  part->sections = {{"Air", /*numbered=*/false, /*anyKey=*/true}};
  part->boot = air::Boot;
}
