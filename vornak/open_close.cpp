// Opening and closing the card: through the Windows 95 virtual device (VornakCreateM) or
// through the NT driver (VornakCreateNT). Every open resets the card and downloads its
// firmware; failures come back only as result codes.
#include <windows.h>

#include <string>

#include "link.h"
#include "state.h"

namespace {

using vornak::LibraryState;
using vornak::LinkKind;
using vornak::State;

// What VornakFree does: give back a claimed channel, close the device.
void ReleaseDevice() {
  LibraryState& s = State();
  if (s.link == LinkKind::VirtualDevice && s.claimed) {
    vornak::Exchange(vxd::kRelease);
    s.claimed = false;
  }
  if (s.device != INVALID_HANDLE_VALUE) {
    CloseHandle(s.device);
    s.device = INVALID_HANDLE_VALUE;
  }
}

// The common start of both opens. A device still open from an earlier open is released
// first, so that its handle and its channel are not lost. (A second open of the channel
// this program holds is answered before this; see VornakCreateM.)
void BeginOpen(LinkKind link) {
  ReleaseDevice();
  LibraryState& s = State();
  s.link = link;
  s.claimed = false;
  s.packetHeld = false;
  s.pageNumInHex = false;
}

// "\\.\VORNAKM" for channel -1, else "\\.\VORNAK" followed by the channel in decimal.
std::string VirtualDevicePath(int32_t channel) {
  std::string name = "\\\\.\\";
  name +=
      channel == -1 ? std::string(vxd::kMasterName) : vxd::kNamePrefix + std::to_string(channel);
  return name;
}

}  // namespace

extern "C" {

VORNAK_EXPORT int32_t VORNAKAPI VornakCreateM(int32_t channel) {
  LibraryState& s = State();
  // The channel is this program's already: the device would answer that it is in use, as
  // it does to any second client, and the open that holds it goes on working.
  if (s.link == LinkKind::VirtualDevice && s.claimed && s.channel == channel)
    return VORNAK_OPEN_CHANNEL_IN_USE;
  BeginOpen(LinkKind::VirtualDevice);
  s.channel = channel;
  s.device = CreateFileA(VirtualDevicePath(channel).c_str(), 0, 0, nullptr, 0, 0, nullptr);
  if (s.device == INVALID_HANDLE_VALUE) return VORNAK_OPEN_NO_DEVICE;
  vornak::Exchange(vxd::kInUse);
  if (s.output[0] == 1) return VORNAK_OPEN_CHANNEL_IN_USE;
  const int32_t result = vornak::CardStartup();
  if (result == VORNAK_OPEN_OK) {
    vornak::Exchange(vxd::kClaim);
    s.claimed = true;
  }
  return result;
}

VORNAK_EXPORT int32_t VORNAKAPI VornakCreateNT(void) {
  BeginOpen(LinkKind::NtDriver);
  LibraryState& s = State();
  s.device = CreateFileA(tele::kOpenPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (s.device == INVALID_HANDLE_VALUE) return VORNAK_OPEN_NO_DEVICE;
  return vornak::CardStartup();
}

// Kept for programs built against an older library; it opens nothing.
VORNAK_EXPORT int32_t VORNAKAPI VornakCreateD(int32_t, int32_t) {
  return VORNAK_OPEN_NO_DEVICE;
}

VORNAK_EXPORT void VORNAKAPI VornakFree(void) {
  ReleaseDevice();
}

}  // extern "C"
