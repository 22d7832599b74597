#include "air/t42_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace air {

Result<std::unique_ptr<T42Source>> T42Source::Load(const std::string& path, bool loop) {
  using R = Result<std::unique_ptr<T42Source>>;
  // A folder, a pipe or a device is no recording: reading one would fail, wait for a
  // writer or never end (t42live: is for signals that come as they are sent).
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return R::Fail(path + ": cannot open the recording");
  if (!S_ISREG(info.st_mode))
    return R::Fail(path + (S_ISDIR(info.st_mode) ? ": a folder" : ": not a regular file") +
                   ", not a recording (live signals come through t42live:)");
  // Played from memory: eight hours of packets at most; a longer one plays live.
  constexpr uint64_t kLongest = uint64_t(1) << 30;
  if (uint64_t(info.st_size) > kLongest)
    return R::Fail(path + ": " + std::to_string(info.st_size) +
                   " bytes, more than a recording played from memory can be (at most " +
                   std::to_string(kLongest) + "); a longer one plays live through t42live:");
  std::ifstream in(path, std::ios::binary);
  if (!in) return R::Fail(path + ": cannot open the recording");
  // In one read of the size the file has, straight into the packets the source plays: a
  // byte at a time, an hour's recording takes longer to load than to play, and a buffer
  // cleared first or copied after costs a page fault a page more.
  const size_t size = size_t(info.st_size);
  auto loaded = std::make_unique_for_overwrite<PacketBytes[]>(size / sizeof(PacketBytes) + 1);
  in.read(reinterpret_cast<char*>(loaded.get()), std::streamsize(size));
  const size_t got = size_t(in.gcount());
  const size_t whole = got / sizeof(PacketBytes);
  if (whole == 0) return R::Fail(path + ": holds no whole 42-byte packet");
  if (const size_t rest = got % sizeof(PacketBytes))
    std::fprintf(stderr, "Air: %s: last %zu bytes are not a whole packet, dropped\n", path.c_str(),
                 rest);
  return std::unique_ptr<T42Source>(new T42Source(std::move(loaded), whole, loop));
}

T42Source::T42Source(std::vector<PacketBytes> packets, bool loop)
    : T42Source(std::make_unique_for_overwrite<PacketBytes[]>(packets.size()), packets.size(),
                loop) {
  std::copy(packets.begin(), packets.end(), packets_.get());
}

T42Source::T42Source(std::unique_ptr<PacketBytes[]> packets, size_t size, bool loop)
    : packets_(std::move(packets)), size_(size), loop_(loop) {}

bool T42Source::NextField(const FieldTime&, std::vector<PacketBytes>& out) {
  const size_t before = out.size();
  size_t wanted = kPacketsPerField;
  // In runs up to the end of the recording, which a loop starts again.
  while (wanted > 0) {
    if (next_ == size_) {
      if (!loop_) break;
      next_ = 0;
    }
    const size_t run = std::min(wanted, size_ - next_);
    if (run == 0) break;  // nothing recorded
    const PacketBytes* from = packets_.get() + next_;
    out.insert(out.end(), from, from + run);
    next_ += run;
    wanted -= run;
  }
  return loop_ || out.size() > before;
}

}  // namespace air
