#include "air/air.h"

#include "air/builtin_service.h"
#include "air/charset.h"
#include "air/serial_scheduler.h"
#include "air/t42_source.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace air {
namespace {

std::string Trim(std::string s) {
  const auto first = s.find_first_not_of(" \t");
  const auto last = s.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

std::string Resolve(const std::string& path, const std::string& base) {
  if (path.empty() || std::filesystem::path(path).is_absolute() || base.empty()) return path;
  return (std::filesystem::path(base) / path).string();
}

}  // namespace

std::optional<int64_t> ParseMHz(std::string_view text) {
  const std::string s = Trim(std::string(text));
  char* end = nullptr;
  const double mhz = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || !(mhz > 0) || mhz > 2000) return std::nullopt;
  return std::llround(mhz * 1000);
}

Result<std::unique_ptr<Source>> MakeSource(const std::string& spec, const std::string& name,
                                           const std::string& base) {
  using R = Result<std::unique_ptr<Source>>;
  if (spec == "builtin") return std::unique_ptr<Source>(std::make_unique<SerialScheduler>(MakeBuiltinProgramme()));
  if (StartsWith(spec, "t42:") || StartsWith(spec, "t42once:")) {
    const bool loop = StartsWith(spec, "t42:");
    auto source = T42Source::Load(Resolve(spec.substr(spec.find(':') + 1), base), loop);
    if (!source) return R::Fail(source.error());
    return std::unique_ptr<Source>(std::move(source.value()));
  }
  if (StartsWith(spec, "tti:")) {
    const std::string folder = Resolve(spec.substr(4), base);
    std::vector<std::string> skipped;
    auto pages = LoadTtiFolder(folder, skipped);
    for (const auto& message : skipped) std::fprintf(stderr, "Air: %s (page left out)\n", message.c_str());
    if (!pages) return R::Fail(pages.error());
    const std::string title =
        name.empty() ? std::filesystem::path(folder).filename().string() : name;
    // The header follows the national option of the first page.
    const int option = pages->empty() ? kNationalEnglish
                                      : NationalOptionOf(pages->front()->subpages.front().status);
    return std::unique_ptr<Source>(std::make_unique<SerialScheduler>(std::make_unique<FixedProgramme>(
        ToTeletext(title, option), option, std::move(pages.value()))));
  }
  return R::Fail("unknown source \"" + spec + "\" (builtin, t42:PATH, t42once:PATH or tti:DIR)");
}

Result<Air> Air::FromEntries(const Entries& section, const std::string& base) {
  std::vector<Station> stations;
  double noise = 0;
  uint64_t seed = 1;
  for (const auto& [rawKey, value] : section) {
    const std::string key = Lower(Trim(rawKey));
    const std::string where = "[Air] " + Trim(rawKey) + ": ";
    if (key == "noise") {
      char* end = nullptr;
      noise = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || noise < 0 || noise > 0.5)
        return Result<Air>::Fail(where + "noise is a bit error rate from 0 to 0.5");
    } else if (key == "seed") {
      seed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (StartsWith(key, "station")) {
      const size_t comma = value.find(',');
      const auto carrier = ParseMHz(value.substr(0, comma));
      if (!carrier || comma == std::string::npos)
        return Result<Air>::Fail(where + "expected \"MHz,source[,name]\", got \"" + value + "\"");
      std::string spec = Trim(value.substr(comma + 1));
      std::string name;
      if (!StartsWith(spec, "t42")) {  // paths of recordings may hold commas
        const size_t second = spec.find(',');
        if (second != std::string::npos) {
          name = Trim(spec.substr(second + 1));
          spec = Trim(spec.substr(0, second));
        }
      }
      auto source = MakeSource(spec, name, base);
      if (!source) return Result<Air>::Fail(where + source.error());
      stations.push_back(Station{*carrier, spec, std::move(source.value())});
    } else {
      return Result<Air>::Fail(where + "unknown key (Station<n>, Noise, Seed)");
    }
  }
  return Air(std::move(stations), noise, seed);
}

Air::Air(std::vector<Station> stations, double noise, uint64_t seed)
    : stations_(std::move(stations)), noise_(noise), generator_(seed) {}

std::optional<int64_t> Air::FirstCarrierKHz() const {
  if (stations_.empty()) return std::nullopt;
  return stations_.front().carrierKHz;
}

Field Air::Receive(int64_t tunedKHz, const FieldTime& t) {
  Field field;
  Station* best = nullptr;
  for (Station& s : stations_)
    if (!best || std::llabs(s.carrierKHz - tunedKHz) < std::llabs(best->carrierKHz - tunedKHz))
      best = &s;
  if (!best || best->offAir) return field;
  const auto rate = BitErrorRate(tunedKHz - best->carrierKHz, noise_);
  if (!rate) return field;
  scratch_.clear();
  if (!best->source->NextField(t, scratch_)) {
    best->offAir = true;
    return field;
  }
  field.video = true;
  int line = kFirstTeletextLine;
  for (PacketBytes& bytes : scratch_) {
    if (line >= kFirstTeletextLine + kPacketsPerField) break;
    generator_.Corrupt(bytes, *rate);
    field.packets.push_back(Packet{uint8_t(line++), bytes});
  }
  return field;
}

}  // namespace air
