/*
 * Turns a station's source text into a playing Source when it starts with ts:, tsonce: or
 * t42live:, and returns nothing for any other text. The path is what follows the first colon; for
 * the two transport stream forms SplitPid first takes off a trailing #PID. Every t42live: path,
 * and any path that is "-", a pipe or a character device, opens as a LiveSource, which is refused
 * unless the real clock runs. Any other path loads as a TsSource, looped only for ts:.
 */
#include "air/signal_sources.h"

#include "air/live_source.h"
#include "air/ts_source.h"

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

namespace air {
namespace {

constexpr long kLastPid = 0x1FFE;  // 0x1FFF is the null packet

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// A pipe, a character device or standard input.
bool IsLive(const std::string& path) {
  // "-" is standard input, so it is live without being looked up as a file.
  if (path == "-") return true;
  struct stat st;
  // A path that stat cannot read counts as not live, so TsSource::Load gets it and reports the
  // error.
  return stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

template <class T>
Result<std::unique_ptr<Source>> AsSource(Result<std::unique_ptr<T>> made) {
  if (!made) return Result<std::unique_ptr<Source>>::Fail(made.error());
  return std::unique_ptr<Source>(std::move(made.value()));
}

}  // namespace

Result<std::pair<std::string, std::optional<uint16_t>>> SplitPid(const std::string& text) {
  using R = Result<std::pair<std::string, std::optional<uint16_t>>>;
  // The last '#' splits, so "a#b#0x42" keeps "a#b" as the path.
  const size_t hash = text.rfind('#');
  if (hash == std::string::npos || hash + 1 == text.size() ||
      !std::isdigit(static_cast<unsigned char>(text[hash + 1])))
    return std::pair<std::string, std::optional<uint16_t>>{text, std::nullopt};
  const std::string number = text.substr(hash + 1);
  char* end = nullptr;
  // Base 0 reads "0x42C" as hex (1068), a leading 0 as octal, and anything else as decimal; an
  // overflowing number comes back as LONG_MAX and fails the range check below.
  const long pid = std::strtol(number.c_str(), &end, 0);
  // Trailing characters such as "#12ab" make the whole text a path with no PID.
  if (*end != '\0') return std::pair<std::string, std::optional<uint16_t>>{text, std::nullopt};
  if (pid < 0 || pid > kLastPid) return R::Fail("PID " + number + " is out of range (0 to 0x1FFE)");
  return std::pair<std::string, std::optional<uint16_t>>{text.substr(0, hash), uint16_t(pid)};
}

std::optional<Result<std::unique_ptr<Source>>> MakeSignalSource(const std::string& source_text,
                                                                const PathResolver& resolve,
                                                                bool realClock) {
  using R = Result<std::unique_ptr<Source>>;
  const bool ts = StartsWith(source_text, "ts:"), tsOnce = StartsWith(source_text, "tsonce:");
  const bool t42 = StartsWith(source_text, "t42live:");
  if (!ts && !tsOnce && !t42) return std::nullopt;
  // Only the prefix up to the first colon goes, so the path may hold further colons.
  std::string path = source_text.substr(source_text.find(':') + 1);
  std::optional<uint16_t> pid;
  if (!t42) {
    auto split = SplitPid(path);
    if (!split) return R::Fail(split.error());
    path = split->first;
    pid = split->second;
  }
  // For example "ts:" or "ts:#5".
  if (path.empty()) return R::Fail(source_text + ": the path is missing");
  if (path != "-") path = resolve(path);
  // A t42live: source is live whatever kind of file its path names.
  if (t42 || IsLive(path)) {
    if (!realClock)
      return R::Fail(source_text +
                     " is a live signal: it needs the real clock (Clock=real in [Machine])");
    return AsSource(
        LiveSource::Open(path, t42 ? LiveSource::Format::kT42 : LiveSource::Format::kTs, pid));
  }
  // `ts` is the loop flag: true for ts:, false for tsonce:.
  return AsSource(TsSource::Load(path, pid, ts));
}

}  // namespace air
