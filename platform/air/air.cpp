/*
 * Builds the stations of the air from profile entries and delivers the field a tuned receiver
 * gets. Build checks the noise, then for each entry parses the carrier with ParseMHz and makes its
 * source with MakeSource, which tries the signal sources first and then the builtin, t42, t42once
 * and tti forms, resolving paths through the settings' resolver. Receive picks the station nearest
 * the tuned frequency and asks its source for the next field into a reused scratch buffer. It
 * corrupts each packet with the bit error rate of the offset and numbers the lines. A source that
 * reports its end marks its station off air for good.
 */
#include "air/air.h"

#include "air/builtin_service.h"
#include "air/charset.h"
#include "air/serial_scheduler.h"
#include "air/signal_sources.h"
#include "air/t42_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace air {
namespace {

// Strips spaces and tabs at both ends; an all-blank string gives an empty one.
std::string Trim(std::string s) {
  const auto first = s.find_first_not_of(" \t");
  const auto last = s.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// A given resolver wins. Otherwise a relative path is joined onto the base folder, so base "/p"
// and "x.t42" give "/p/x.t42". An empty path, an absolute one or an empty base leaves the path as
// it is.
PathResolver ResolverOf(const AirSettings& settings) {
  if (settings.resolve) return settings.resolve;
  return [base = settings.baseFolder](const std::string& path) {
    if (path.empty() || std::filesystem::path(path).is_absolute() || base.empty()) return path;
    return (std::filesystem::path(base) / path).string();
  };
}

}  // namespace

std::optional<int64_t> ParseMHz(std::string_view text) {
  const std::string s = Trim(std::string(text));
  char* end = nullptr;
  const double mhz = std::strtod(s.c_str(), &end);
  // strtod must consume the whole trimmed text, so "559.25 MHz" fails; !(mhz > 0) also turns away
  // NaN, and the 2000 bound turns away infinity. "559.25" becomes llround(559250.0) = 559250 kHz.
  if (s.empty() || end != s.c_str() + s.size() || !(mhz > 0) || mhz > 2000) return std::nullopt;
  return std::llround(mhz * 1000);
}

Result<std::unique_ptr<Source>> MakeSource(const std::string& source_text,
                                           const PathResolver& resolve, bool realClock) {
  using R = Result<std::unique_ptr<Source>>;
  // Signal sources are asked first, so any form they accept never reaches the checks below.
  if (auto signal = MakeSignalSource(source_text, resolve, realClock)) return std::move(*signal);
  if (source_text == "builtin")
    return std::unique_ptr<Source>(std::make_unique<SerialScheduler>(MakeBuiltinProgramme()));
  if (StartsWith(source_text, "t42:") || StartsWith(source_text, "t42once:")) {
    const bool loop = StartsWith(source_text, "t42:");
    // The path starts after the first colon; only the t42: form loops, and t42once: plays the file
    // once.
    auto source = T42Source::Load(resolve(source_text.substr(source_text.find(':') + 1)), loop);
    if (!source) return R::Fail(source.error());
    return std::unique_ptr<Source>(std::move(source.value()));
  }
  if (StartsWith(source_text, "tti:")) {
    const std::string folder = resolve(source_text.substr(4));
    std::vector<std::string> skipped;
    // Pages that cannot be read go into `skipped` and are reported without failing the folder;
    // only an error of the folder itself fails it.
    auto pages = LoadTtiFolder(folder, skipped);
    for (const auto& message : skipped)
      std::fprintf(stderr, "Air: %s (page left out)\n", message.c_str());
    if (!pages) return R::Fail(pages.error());
    // The folder's name stands for the service's name in the header row.
    const std::string title = std::filesystem::path(folder).filename().string();
    // The header follows the national option of the first page.
    const int option = pages->empty() ? kNationalEnglish
                                      : NationalOptionOf(pages->front()->subpages.front().status);
    return std::unique_ptr<Source>(
        std::make_unique<SerialScheduler>(std::make_unique<FixedProgramme>(
            ToTeletext(title, option), option, std::move(pages.value()))));
  }
  return R::Fail("unknown source \"" + source_text +
                 "\" (builtin, t42:PATH, t42once:PATH, tti:DIR, ts:PATH, tsonce:PATH or "
                 "t42live:PATH)");
}

Result<Air> Air::Build(const std::vector<StationEntry>& entries, const AirSettings& settings,
                       size_t* failed) {
  auto fail = [&](size_t index, const std::string& message) {
    // Records which entry failed before failing, so the caller can point at its line.
    if (failed) *failed = index;
    return Result<Air>::Fail(message);
  };
  if (settings.noise < 0 || settings.noise > 0.5)
    return fail(entries.size(), "the noise is a bit error rate from 0 to 0.5");
  const PathResolver resolve = ResolverOf(settings);
  std::vector<Station> stations;
  for (size_t i = 0; i < entries.size(); ++i) {
    const StationEntry& source_text = entries[i];
    // Messages start with `where`, or with the frequency text when no place was given.
    const std::string where = source_text.where.empty() ? source_text.mhz : source_text.where;
    const auto carrier = ParseMHz(source_text.mhz);
    if (!carrier) return fail(i, where + ": \"" + source_text.mhz + "\" is not a frequency in MHz");
    const std::string source = Trim(source_text.source);
    auto made = MakeSource(source, resolve, settings.realClock);
    if (!made) return fail(i, where + ": " + made.error());
    stations.push_back(Station{*carrier, std::move(made.value())});
  }
  return Air(std::move(stations), settings.noise, settings.seed);
}

Air::Air(std::vector<Station> stations, double noise, uint64_t seed)
    : stations_(std::move(stations)), noise_(noise), generator_(seed) {}

std::optional<int64_t> Air::FirstCarrierKHz() const {
  if (stations_.empty()) return std::nullopt;
  return stations_.front().carrierKHz;
}

Field Air::Receive(int64_t tunedKHz, const FieldTime& t) {
  Field field;
  Receive(tunedKHz, t, field);
  return field;
}

void Air::Receive(int64_t tunedKHz, const FieldTime& t, Field& field) {
  field.video = false;
  field.packets.clear();
  Station* best = nullptr;
  for (Station& s : stations_)
    if (!best || std::llabs(s.carrierKHz - tunedKHz) < std::llabs(best->carrierKHz - tunedKHz))
      best = &s;
  if (!best || best->offAir) return;
  const auto rate = BitErrorRate(tunedKHz - best->carrierKHz, noise_);
  // No rate means the offset lies outside what can be received, so the field stays without video.
  if (!rate) return;
  scratch_.clear();
  // A source that has ended is not asked again, because offAir is never cleared.
  if (!best->source->NextField(t, scratch_)) {
    best->offAir = true;
    return;
  }
  field.video = true;
  // Only the first kPacketsPerField packets go out and the rest of the scratch field is dropped.
  // Each packet is corrupted in place and goes on the next line counted from kFirstTeletextLine.
  const size_t count = std::min(scratch_.size(), size_t(kPacketsPerField));
  field.packets.resize(count);
  for (size_t i = 0; i < count; ++i) {
    generator_.Corrupt(scratch_[i], *rate);
    field.packets[i].line = uint8_t(kFirstTeletextLine + i);
    field.packets[i].bytes = scratch_[i];
  }
}

}  // namespace air
