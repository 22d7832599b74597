// A station's programme source: what it puts on the VBI lines, field by field.
#pragma once

#include "air/packet.h"

#include <cstdint>
#include <vector>

namespace air {

// Lines 6 to 21 of a field carry teletext: 16 packets at most.
inline constexpr int kPacketsPerField = 16;
inline constexpr int kFirstTeletextLine = 6;
inline constexpr int64_t kFieldMicros = 20000;  // 50 fields a second

// When a field goes on air: emulated microseconds since the machine booted, and the local
// date and time as microseconds since 1970-01-01 00:00:00 local time.
struct FieldTime {
  int64_t sinceBoot = 0;
  int64_t local = 0;
};

class Source {
 public:
  virtual ~Source() = default;
  // Appends the packets of the next field (at most kPacketsPerField) to `out`. Returns
  // false when the source has gone off air for good.
  virtual bool NextField(const FieldTime& t, std::vector<PacketBytes>& out) = 0;
};

}  // namespace air
