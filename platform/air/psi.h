// Program specific information (ISO/IEC 13818-1 section 2.4.4): the sections of the
// programme association table (PAT) and of the programme map tables (PMT), and the
// teletext descriptors of EN 300 468 that mark a teletext stream in a PMT.
#pragma once

#include "air/ts_packet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace air {

inline constexpr uint8_t kPatTableId = 0x00;
inline constexpr uint8_t kPmtTableId = 0x02;
inline constexpr uint8_t kTeletextDescriptor = 0x56;     // EN 300 468 section 6.2.43
inline constexpr uint8_t kVbiTeletextDescriptor = 0x46;  // same form, section 6.2.48

// CRC-32 of MPEG-2 sections (Annex A): polynomial 0x04C11DB7, register starting at all
// ones, no reflection. A section with its CRC appended gives 0.
uint32_t SectionCrc(const uint8_t* data, size_t size);

// Collects the sections carried on one PID from the payloads of its packets. Sections
// with a wrong CRC or length, or left unfinished when a packet is lost, are counted.
class SectionCollector {
 public:
  // Hands every whole, intact section to `take(const uint8_t* section, size_t size)`.
  template <class Take>
  void Add(const TsHeader& h, Take&& take) {
    const uint8_t* p = h.payload;
    size_t n = h.payloadSize;
    if (h.unitStart) {
      if (n == 0) return;
      const size_t pointer = p[0];
      if (1 + pointer > n) {
        Lost();
        return;
      }
      // Bytes before the pointed-to section end the section in progress.
      if (collecting_) Append(p + 1, pointer, take);
      if (collecting_ && !buffer_.empty()) Lost();
      buffer_.clear();
      collecting_ = true;
      p += 1 + pointer;
      n -= 1 + pointer;
    } else if (!collecting_) {
      return;
    }
    Append(p, n, take);
    collecting_ = collecting_ && !buffer_.empty();
  }
  // A packet of this PID went missing: the section in progress is lost.
  void Lost() {
    if (collecting_ && !buffer_.empty()) ++bad_;
    collecting_ = false;
    buffer_.clear();
  }

  uint64_t badSections() const { return bad_; }

 private:
  template <class Take>
  void Append(const uint8_t* p, size_t n, Take& take) {
    buffer_.insert(buffer_.end(), p, p + n);
    while (collecting_ && buffer_.size() >= 3) {
      if (buffer_[0] == 0xFF) {  // stuffing: no further section in this packet
        buffer_.clear();
        collecting_ = false;
        return;
      }
      const size_t size = 3 + ((buffer_[1] & 0x0F) << 8 | buffer_[2]);
      if (size > kMaxSection) {
        ++bad_;
        buffer_.clear();
        collecting_ = false;
        return;
      }
      if (buffer_.size() < size) return;
      const bool checked = buffer_[1] & 0x80;  // section_syntax_indicator: a CRC follows
      if (checked && (size < 12 || SectionCrc(buffer_.data(), size) != 0))
        ++bad_;
      else
        take(buffer_.data(), size);
      buffer_.erase(buffer_.begin(), buffer_.begin() + ptrdiff_t(size));
    }
  }

  static constexpr size_t kMaxSection = 1024;  // section_length is at most 1021
  std::vector<uint8_t> buffer_;
  bool collecting_ = false;
  uint64_t bad_ = 0;
};

struct PatSection {
  uint8_t number = 0;  // section_number
  uint8_t last = 0;    // last_section_number
  struct Programme {
    uint16_t number;
    uint16_t pmtPid;
  };
  std::vector<Programme> programmes;  // programme 0 (the network PID) left out
};

struct PmtSection {
  uint16_t programme = 0;
  struct Stream {
    uint8_t type;
    uint16_t pid;
    bool teletext;  // carries a teletext descriptor
  };
  std::vector<Stream> streams;
};

// Nothing when the section is not a current one of its table or its lengths do not add up.
std::optional<PatSection> ParsePat(const uint8_t* section, size_t size);
std::optional<PmtSection> ParsePmt(const uint8_t* section, size_t size);

}  // namespace air
