// The recorded French DVB-T stream and its 42-byte extraction, for the tests of the
// transport stream sources: the stream carries PAT, PMT and teletext on PID 0x42C, 916
// PES packets of 7 lines, one a frame.
#pragma once

#include "air/packet.h"
#include "air/ts_packet.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace airtest {

inline constexpr uint16_t kArtePid = 0x42C;
inline const std::string kArteTs = AIR_TEST_DATA "/arte-tnt-dvbt-teletext.ts";
inline const std::string kArteT42 = AIR_TEST_DATA "/arte-tnt-dvbt-teletext.t42";

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<air::PacketBytes> ArtePackets() {
  const std::vector<uint8_t> bytes = ReadBytes(kArteT42);
  std::vector<air::PacketBytes> packets(bytes.size() / sizeof(air::PacketBytes));
  std::memcpy(packets.data(), bytes.data(), packets.size() * sizeof(air::PacketBytes));
  return packets;
}

inline uint16_t PidAt(const std::vector<uint8_t>& ts, size_t packet) {
  const uint8_t* p = ts.data() + packet * air::kTsPacketSize;
  return uint16_t((p[1] & 0x1F) << 8 | p[2]);
}

// Index of the `n`th (from 0) TS packet of `pid` that starts a PES packet (or, with
// `start` false, that continues one).
inline size_t NthPacket(const std::vector<uint8_t>& ts, uint16_t pid, size_t n, bool start = true) {
  for (size_t i = 0; i * air::kTsPacketSize < ts.size(); ++i) {
    const bool unitStart = ts[i * air::kTsPacketSize + 1] & 0x40;
    if (PidAt(ts, i) == pid && unitStart == start && n-- == 0) return i;
  }
  return SIZE_MAX;
}

// `ts` with every packet of `pid` moved to `to`.
inline std::vector<uint8_t> MovedPid(std::vector<uint8_t> ts, uint16_t pid, uint16_t to) {
  for (size_t at = 0; at < ts.size(); at += air::kTsPacketSize)
    if (PidAt(ts, at / air::kTsPacketSize) == pid) {
      ts[at + 1] = uint8_t((ts[at + 1] & 0xE0) | to >> 8);
      ts[at + 2] = uint8_t(to);
    }
  return ts;
}

}  // namespace airtest
