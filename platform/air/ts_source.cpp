/*
 * Reads a transport stream recording through TsDemux in one go, keeps the teletext PES packets it
 * delivers, and turns them with ScheduleByTimeStamps into a list of packets, each with the field
 * it is due in. TsSource then plays that list. Each NextField call counts one field since first
 * reception and hands on the packets now due, up to the per-field limit. When looping, a new pass
 * starts once a whole recording's length has gone by.
 */
#include "air/ts_source.h"

#include "air/air_trace.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace air {
namespace {

constexpr uint64_t kTicksPerField = 90000 * kFieldMicros / 1000000;  // 1800
constexpr uint64_t kTimeStampModulus = uint64_t(1) << 33;
constexpr int64_t kLongestGapFields = 100;  // two seconds

}  // namespace

std::vector<TimedPacket> ScheduleByTimeStamps(const std::vector<TeletextPes>& stream,
                                              int64_t* fields) {
  std::vector<TimedPacket> packets;
  int64_t frame = 0;  // field of the current PES packet's first field
  int64_t latest = 0;
  std::optional<uint64_t> before;
  for (size_t k = 0; k < stream.size(); ++k) {
    const TeletextPes& pes = stream[k];
    if (k > 0) {
      int64_t step = 2;
      if (pes.pts && before) {
        // The difference is unsigned and reduced modulo 2^33, so a stamp that wrapped still gives
        // a small step: before 8589934000, pts 1200 gives 1792 ticks, one field. A stamp that goes
        // back gives a huge value that fails the range check below.
        const uint64_t ticks = (*pes.pts - *before) % kTimeStampModulus;
        // Rounds to the nearest field: 2700 ticks give (2700 + 900) / 1800 = 2.
        const int64_t by = int64_t((ticks + kTicksPerField / 2) / kTicksPerField);
        if (by >= 1 && by <= kLongestGapFields) step = by;
      }
      frame += step;
    }
    if (pes.pts) before = pes.pts;
    for (const TeletextLine& line : pes.lines) {
      // `latest` never goes back, so packets stay in recording order: after a second-field line at
      // frame 4 (field 5), a first-field line of the same PES packet also goes to field 5.
      latest = std::max(latest, frame + (line.firstField ? 0 : 1));
      packets.push_back({latest, line.bytes});
    }
  }
  *fields = stream.empty() ? 0 : frame + 2;
  return packets;
}

Result<std::unique_ptr<TsSource>> TsSource::Load(const std::string& path,
                                                 std::optional<uint16_t> pid, bool loop) {
  using R = Result<std::unique_ptr<TsSource>>;
  std::ifstream in(path, std::ios::binary);
  if (!in) return R::Fail(path + ": cannot open the recording");
  std::vector<TeletextPes> stream;
  std::string why;
  TsDemux demux(path, pid,
                {[&](TeletextPes&& pes) { stream.push_back(std::move(pes)); },
                 [&](uint16_t, const std::string& reason) { why = reason; }});
  // The last read may fail part way; gcount still gives the bytes it read, so they are fed too.
  std::vector<char> chunk(1 << 20);
  while (in) {
    in.read(chunk.data(), std::streamsize(chunk.size()));
    demux.Feed(reinterpret_cast<const uint8_t*>(chunk.data()), size_t(in.gcount()));
  }
  // Must come before counts() and pid(): it settles a cut last packet and an open PES packet, and
  // makes the final PID choice.
  demux.Finish();
  const TsCounts counts = demux.counts();
  Trace("%s: %s", path.c_str(), Describe(counts).c_str());
  if (counts.lines == 0) {
    char on[64] = "";
    if (demux.pid()) std::snprintf(on, sizeof on, " on PID 0x%X", unsigned(*demux.pid()));
    return R::Fail(path + ": no teletext found" + on + " (" + Describe(counts) + ")");
  }
  std::fprintf(stderr, "Air: %s: teletext PID 0x%X, %s\n", path.c_str(), unsigned(*demux.pid()),
               why.c_str());
  int64_t fields = 0;
  auto packets = ScheduleByTimeStamps(stream, &fields);
  return std::make_unique<TsSource>(std::move(packets), fields, loop, counts);
}

TsSource::TsSource(std::vector<TimedPacket> packets, int64_t fields, bool loop, TsCounts counts)
    : packets_(std::move(packets)), passFields_(fields), loop_(loop), counts_(counts) {}

bool TsSource::NextField(const FieldTime&, std::vector<PacketBytes>& out) {
  const int64_t now = played_++;
  if (next_ == packets_.size()) {
    if (!loop_ || packets_.empty()) return false;
    // After the last packet of a looped pass, nothing is sent until the pass's full length has
    // passed. The next pass's fields then count from this field.
    if (now < passStart_ + passFields_) return true;
    passStart_ = now;
    next_ = 0;
  }
  // Packets left over by the per-field limit stay due and go out in the following fields, late but
  // in order.
  for (int taken = 0; taken < kPacketsPerField && next_ < packets_.size() &&
                      passStart_ + packets_[next_].field <= now;
       ++taken)
    out.push_back(packets_[next_++].bytes);
  return true;
}

}  // namespace air
