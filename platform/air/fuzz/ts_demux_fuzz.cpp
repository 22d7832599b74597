// Fuzz target for the transport stream demultiplexer: any bytes, fed in pieces whose size
// the input's length sets, with the teletext PID found or given (0x42C, as in the seed).
// The sanitizers watch every access; the target stops on counts that do not add up and
// on a schedule of fields that goes back.
#include "air/ts_demux.h"
#include "air/ts_source.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t piece = 1 + size % 389;
  const std::optional<uint16_t> pid = size % 3 == 0 ? std::optional<uint16_t>(0x42C) : std::nullopt;
  std::vector<air::TeletextPes> stream;
  uint64_t lines = 0;
  air::TsDemux demux("fuzz", pid,
                     {[&](air::TeletextPes&& pes) {
                        lines += pes.lines.size();
                        stream.push_back(std::move(pes));
                      },
                      nullptr});
  for (size_t at = 0; at < size; at += piece)
    demux.Feed(data + at, size - at < piece ? size - at : piece);
  demux.Finish();

  const air::TsCounts counts = demux.counts();
  if (counts.lines != lines || counts.pes != stream.size()) std::abort();
  if (counts.packets * air::kTsPacketSize + counts.skippedBytes > size) std::abort();
  int64_t fields = 0, before = 0;
  for (const air::TimedPacket& p : air::ScheduleByTimeStamps(stream, &fields)) {
    if (p.field < before || p.field >= fields) std::abort();
    before = p.field;
  }
  return 0;
}
