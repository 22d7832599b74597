// What the antenna delivers at the tuned frequency: the stations named in the machine
// profile's [Air] section, each a vision carrier and a programme source.
//
//   [Air]
//   Station1=559.25,builtin                 carrier in MHz, source[, service name]
//   Station2=615.25,t42:recordings/bbc.t42
//   Station3=623.25,t42once:x.t42
//   Station4=631.25,tti:pages,TEEFAX
//   Noise=0.0001                            bit error rate added everywhere (default 0)
//   Seed=1                                  of the bit error generator
//
// Relative paths are taken from the profile's folder. Each receiver gets its own Air, so
// a source runs only while its receiver takes fields from it.
#pragma once

#include "air/reception.h"
#include "air/result.h"
#include "air/source.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace air {

using Entries = std::vector<std::pair<std::string, std::string>>;

struct Field {
  bool video = false;
  std::vector<Packet> packets;  // at most 16, on lines 6 to 21 in order
};

struct Station {
  int64_t carrierKHz = 0;
  std::string sourceSpec;
  std::unique_ptr<Source> source;
  bool offAir = false;  // a once-played recording has ended
};

class Air {
 public:
  // Builds every station of the section. Errors name the key, and the file and line
  // where a source's file is at fault.
  static Result<Air> FromEntries(const Entries& section, const std::string& baseFolder);
  Air(std::vector<Station> stations, double noise, uint64_t seed);
  Air(Air&&) = default;
  Air& operator=(Air&&) = default;

  // The next field at `tunedKHz`: the nearest station within the capture range, its packets
  // with bit errors for the offset. No station, or one off air: no video, no packets.
  Field Receive(int64_t tunedKHz, const FieldTime& t);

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

// One source from its profile form: builtin, t42:PATH, t42once:PATH, tti:DIR.
Result<std::unique_ptr<Source>> MakeSource(const std::string& spec, const std::string& name,
                                           const std::string& baseFolder);

}  // namespace air
