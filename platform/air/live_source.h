// A live signal: 42-byte packets, or a transport stream, read from a pipe, a character
// device (a DVB receiver's dvr device) or standard input as it arrives. Each field takes
// what has arrived by then, at most 16 packets, in arrival order; a field with nothing
// new goes out without teletext (the card still interrupts, as for a station that sends
// none). End of input, once what came is sent, takes the station off the air.
//
// A reader thread of the host takes the input; it stops reading while a second of
// packets waits, so a writer faster than the broadcast rate is held back rather than
// read ahead. Live input follows the real clock: the air refuses it on a virtual one.
#pragma once

#include "air/result.h"
#include "air/source.h"
#include "air/ts_demux.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace air {

class LiveSource : public Source {
 public:
  enum class Format { kT42, kTs };

  struct Counts {
    uint64_t bytes = 0;           // read from the input
    uint64_t packets = 0;         // teletext packets that arrived
    uint64_t sent = 0;            // of them, sent on air
    uint64_t fieldsWithData = 0;  // fields that carried packets
    uint64_t fieldsWithout = 0;   // fields sent while nothing waited
    uint64_t overflows = 0;       // the device lost data before it was read
    bool ended = false;           // the input has ended
  };

  // Opens `path` ("-": standard input) without waiting for a writer to come. `pid` only
  // for a transport stream: the teletext PID, or nothing to find it.
  static Result<std::unique_ptr<LiveSource>> Open(const std::string& path, Format format,
                                                  std::optional<uint16_t> pid);
  // Reads `fd`, which it closes when done. `name` starts its messages.
  LiveSource(int fd, std::string name, Format format, std::optional<uint16_t> pid);
  ~LiveSource() override;

  bool NextField(const FieldTime& t, std::vector<PacketBytes>& out) override;

  Counts counts() const;
  TsCounts tsCounts() const;  // of a transport stream
  // Waits until `packets` teletext packets have arrived in all, or the input has ended,
  // for at most `limit`. True when they have arrived.
  bool WaitForArrival(uint64_t packets, std::chrono::milliseconds limit) const;

 private:
  void Read();
  void Take(const uint8_t* data, size_t size);
  void Arrived(const PacketBytes& packet);
  void Ended();

  static constexpr size_t kWaitingLimit = 50 * kPacketsPerField;  // a second at most

  const std::string name_;
  const Format format_;
  const int fd_;
  const int wake_;  // eventfd that ends a wait for input

  // Only the reader thread touches these.
  std::unique_ptr<TsDemux> demux_;
  std::vector<uint8_t> partial_;  // start of a 42-byte packet

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::deque<PacketBytes> waiting_;  // under mu_
  Counts counts_;                    // under mu_
  TsCounts tsCounts_;                // under mu_, copied from the demultiplexer
  bool stop_ = false;                // under mu_
  bool flowing_ = false;             // under mu_: the last field carried packets
  uint64_t pause_ = 0;               // under mu_: fields without teletext since then

  std::thread reader_;
};

}  // namespace air
