// What the antenna delivers at the tuned frequency: the stations of the machine profile's
// [Air] section, each a vision carrier and a programme source.
//
//   [Air]
//   559.25=builtin                 the embedded Czech service
//   615.25=t42:recordings/bbc.t42  a recording of 42-byte packets, looped
//   623.25=t42once:x.t42           played once, then off air
//   631.25=tti:pages               a folder of page files, sent like the built-in service
//   639.25=ts:dvb/arte.ts#0x42C    teletext of a transport stream (signal_sources.h: also
//                                  tsonce:, and t42live: for packets from a pipe)
//
// Relative paths are taken from the profile's folder. Each receiver gets its own Air, so
// a source runs only while its receiver takes fields from it.
#pragma once

#include "air/reception.h"
#include "air/result.h"
#include "air/source.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace air {

// One station as the profile gives it: "559.25" and "builtin". `where` says where it was
// given ("machine.ini:14") and starts every message about it.
struct StationEntry {
  std::string mhz;
  std::string source;
  std::string where;
};

// Turns a path as the profile writes it into one the host can open.
using PathResolver = std::function<std::string(const std::string&)>;

struct AirSettings {
  double noise = 0;        // bit error rate added everywhere, 0 to 0.5
  uint64_t seed = 1;       // of the bit error generator
  std::string baseFolder;  // relative paths start here, unless `resolve` is given
  PathResolver resolve;
  bool realClock = false;  // live signals are received only on the real clock
};

struct Field {
  bool video = false;
  std::vector<Packet> packets;  // at most 16, on lines 6 to 21 in order
};

struct Station {
  int64_t carrierKHz = 0;
  std::unique_ptr<Source> source;
  bool offAir = false;  // a once-played recording has ended
};

class Air {
 public:
  // Builds every station. Errors start with the station's `where`, and name the file and
  // line where a source's file is at fault. `failed`, when given, gets the index of the
  // station at fault, or stations.size() when the settings are.
  static Result<Air> Build(const std::vector<StationEntry>& stations, const AirSettings& settings,
                           size_t* failed = nullptr);
  Air(std::vector<Station> stations, double noise, uint64_t seed);
  Air(Air&&) = default;
  Air& operator=(Air&&) = default;

  // The next field at `tunedKHz`: the nearest station within the capture range, its packets
  // with bit errors for the offset. No station, or one off air: no video, no packets.
  Field Receive(int64_t tunedKHz, const FieldTime& t);
  // The same into `field`, whose storage is used again: a card receives fifty a second.
  void Receive(int64_t tunedKHz, const FieldTime& t, Field& field);

  // Carrier of the first station, for a tuner that has not been told anything yet.
  std::optional<int64_t> FirstCarrierKHz() const;
  const std::vector<Station>& stations() const { return stations_; }

 private:
  std::vector<Station> stations_;
  double noise_;
  Noise generator_;
  std::vector<PacketBytes> scratch_;
};

// "559.25" (MHz) to 559250 kHz; nothing when it is not a frequency.
std::optional<int64_t> ParseMHz(std::string_view text);

// One source from its profile form: builtin, t42:PATH, t42once:PATH, tti:DIR, and the
// signals of signal_sources.h.
Result<std::unique_ptr<Source>> MakeSource(const std::string& source_text,
                                           const PathResolver& resolve, bool realClock = false);

}  // namespace air
