// The library's one process-wide state. All of it is zero when the library is loaded.
// The library takes no locks: its callers make no two calls into it at the same time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "tele_requests.h"
#include "vornak.h"
#include "vxd_requests.h"

namespace vornak {

enum class LinkKind { VirtualDevice, NtDriver };

struct LibraryState {
  HANDLE device = INVALID_HANDLE_VALUE;  // the open device; invalid when no open succeeded
  LinkKind link = LinkKind::VirtualDevice;
  bool claimed = false;  // the virtual device's channel is claimed and not yet released
  int32_t channel = -1;  // the channel number the virtual device was opened with
  bool packetHeld = false;
  TVornakPacket holding{};    // the packet fetched by the last successful VornakPacketReady
  bool pageNumInHex = false;  // page-number form: false decimal, true hexadecimal
  bool tunerPresent = false;  // set by every card start-up
  // Every exchange with the virtual device goes through these two blocks. Only card
  // reads and writes fill the input; other requests carry what those left there.
  uint8_t input[vxd::kBlockSize] = {};
  uint8_t output[vxd::kBlockSize] = {};  // zeroed before each exchange
  DWORD returned = 0;                    // what the last request reported
  tele::InfoStruct info{};               // the NT driver's last information answer
};

// Defined at namespace scope rather than inside State(), so that the packet exports,
// called for every packet, reach it without a call or an initialisation check.
extern LibraryState g_state;

inline LibraryState& State() {
  return g_state;
}

}  // namespace vornak
