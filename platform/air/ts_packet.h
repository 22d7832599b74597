// Transport stream packets (ISO/IEC 13818-1 section 2.4.3): 188 bytes from the sync byte
// 0x47, and the framer that finds them in a byte stream that may be damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace air {

inline constexpr size_t kTsPacketSize = 188;
inline constexpr uint8_t kTsSync = 0x47;
inline constexpr uint16_t kPatPid = 0x0000;
inline constexpr uint16_t kNullPid = 0x1FFF;

// The fields of a packet header this receiver uses (section 2.4.3.2 and 2.4.3.4).
struct TsHeader {
  bool transportError = false;  // the demodulator could not correct the packet
  bool unitStart = false;       // a PES packet or a PSI section starts in this payload
  uint16_t pid = 0;
  uint8_t scrambling = 0;  // transport_scrambling_control; 0: not scrambled
  uint8_t continuity = 0;  // counts packets with payload, modulo 16
  bool hasPayload = false;
  bool discontinuity = false;  // from the adaptation field: the counter may jump here
  const uint8_t* payload = nullptr;
  size_t payloadSize = 0;
};

// The header of the packet at `p` (kTsPacketSize bytes, sync byte first); nothing when the
// adaptation field control is the reserved value or the adaptation field overruns the packet.
std::optional<TsHeader> ParseTsHeader(const uint8_t* p);

// Cuts a byte stream into whole packets. A packet is taken when the next one starts a
// packet length later (or the input ends there); bytes between packets are skipped until
// two sync bytes a packet apart are found again; a packet that another starts inside
// (a cut in the stream) is dropped. Bytes may come in pieces of any size.
class TsFramer {
 public:
  struct Counts {
    uint64_t packets = 0;       // whole packets handed on
    uint64_t skippedBytes = 0;  // bytes between packets that belong to none
    uint64_t cutPackets = 0;    // packets cut short, in the stream or at its end
  };

  // Hands every packet that is now known to be whole to `take(const uint8_t*)`.
  template <class Take>
  void Feed(const uint8_t* data, size_t size, Take&& take) {
    buffer_.insert(buffer_.end(), data, data + size);
    Frame(false, take);
  }
  // The input has ended: what is left is one last packet, or a cut one.
  template <class Take>
  void Finish(Take&& take) {
    Frame(true, take);
  }

  const Counts& counts() const { return counts_; }

 private:
  enum class Step { Packet, Skip, Wait };
  // What to do at `at_`: take a packet there, skip bytes (*skip of them, counted), or wait
  // for more input.
  Step Next(bool final, size_t* skip);
  Step Hunt(bool final, size_t* skip);
  // Whether a packet at `at` is followed by the next one; Unknown until enough input is
  // there, Cut when the input ends inside it.
  enum class Chain { Yes, No, Unknown, Cut };
  Chain ChainAt(size_t at, bool final) const;

  template <class Take>
  void Frame(bool final, Take& take) {
    for (;;) {
      size_t skip = 0;
      const Step step = Next(final, &skip);
      if (step == Step::Wait) break;
      if (step == Step::Packet) {
        ++counts_.packets;
        take(buffer_.data() + at_);
        at_ += kTsPacketSize;
      } else {
        at_ += skip;
      }
    }
    Compact(final);
  }
  void Compact(bool final);

  std::vector<uint8_t> buffer_;
  size_t at_ = 0;        // first byte not yet framed
  bool locked_ = false;  // at_ is known to start a packet
  Counts counts_;
};

}  // namespace air
