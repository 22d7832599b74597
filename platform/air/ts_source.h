// A transport stream recording played back at the pace it was broadcast. Its teletext
// (see TsDemux) is taken out when the station is built; then each PES packet's lines go
// on air in the field its time stamp gives, counted from the first field in which the
// station is received: those of the first field there, those of the second in the next.
// A field takes 16 lines at most; more wait for the next. Looped, or once and then off
// air, as recordings of 42-byte packets are.
#pragma once

#include "air/result.h"
#include "air/source.h"
#include "air/ts_demux.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace air {

// A teletext packet and the field it is due in, counted from the start of the recording.
struct TimedPacket {
  int64_t field = 0;
  PacketBytes bytes{};
};

// Places the lines of PES packets on fields by their time stamps (90 kHz, 1800 a field).
// A PES packet without one, or whose stamp goes back or jumps ahead more than two
// seconds, comes one frame after the one before. `fields` gets the length of the
// recording in fields: one frame after the last PES packet.
std::vector<TimedPacket> ScheduleByTimeStamps(const std::vector<TeletextPes>& stream,
                                              int64_t* fields);

class TsSource : public Source {
 public:
  // `pid`: the teletext PID, or nothing to find it (the choice is said on stderr). A
  // stream without teletext is an error; damage is counted, and the counts go to the trace.
  static Result<std::unique_ptr<TsSource>> Load(const std::string& path,
                                                std::optional<uint16_t> pid, bool loop);
  TsSource(std::vector<TimedPacket> packets, int64_t fields, bool loop, TsCounts counts);

  bool NextField(const FieldTime& t, std::vector<PacketBytes>& out) override;
  size_t size() const { return packets_.size(); }
  const TsCounts& counts() const { return counts_; }

 private:
  std::vector<TimedPacket> packets_;
  int64_t passFields_;  // fields of one pass
  bool loop_;
  TsCounts counts_;
  size_t next_ = 0;
  int64_t played_ = 0;     // fields played since the station was first received
  int64_t passStart_ = 0;  // field in which this pass began
};

}  // namespace air
