// What the receiver library asks of the Windows 95 virtual device VORNAKM (and its numbered
// copies): one DeviceIoControl per request, the function number as the control code, a
// 100-byte input block and a 100-byte output block. Shared by the library and the stand-in
// that serves the card on the 95 family.
#pragma once

#include <cstdint>

#include "vornak_packet.h"

namespace vxd {

inline constexpr uint32_t kBlockSize = 100;

enum Function : uint32_t {
  kGetIrqCount = 6,    // out 0..3: interrupts since the device started, little-endian
  kWriteCardByte = 9,  // in 0, 1: address low, high; in 2: the value
  kReadCardByte = 10,  // in 0, 1: address low, high; out 0: the byte
  kInUse = 11,         // out 0: 1 when another client holds the channel
  kClaim = 14,         // this client takes the channel
  kRelease = 15,       // and gives it back
  kFetchPacket = 19,   // returned 52: out 0..51 one packet record; returned 0: none waiting
};

inline constexpr uint32_t kPacketRecordSize = sizeof(TVornakPacket);

// Device names: "VORNAKM" for the master, "VORNAK" + channel for a numbered copy.
inline constexpr const char* kMasterName = "VORNAKM";
inline constexpr const char* kNamePrefix = "VORNAK";

}  // namespace vxd
