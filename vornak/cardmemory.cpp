// One byte of card memory per request, over whichever link is open. Failures are not
// reported: a failed read yields 0, a failed write is lost.
#include <windows.h>

#include <cstring>

#include "link.h"
#include "state.h"

namespace vornak {

// Only the output block is cleared; bytes of the input block that the caller does not set keep
// what the previous request left there.
void Exchange(uint32_t function) {
  LibraryState& s = State();
  std::memset(s.output, 0, sizeof s.output);
  s.returned = 0;
  DeviceIoControl(s.device, function, s.input, vxd::kBlockSize, s.output, vxd::kBlockSize,
                  &s.returned, nullptr);
}

namespace {

void PutAddress(uint16_t address) {
  LibraryState& s = State();
  // Low byte first: 0xC3B goes out as 0x3B, then 0x0C.
  s.input[0] = uint8_t(address & 0xFF);
  s.input[1] = uint8_t(address >> 8);
}

}  // namespace

uint8_t ReadCardByte(uint16_t address) {
  LibraryState& s = State();
  if (s.link == LinkKind::VirtualDevice) {
    PutAddress(address);
    Exchange(vxd::kReadCardByte);
    // Exchange zeroed the output beforehand, so a request that fails reads as 0 here as well.
    return s.output[0];
  }
  // The NT driver is asked for one byte at the address; only the first byte of its answer is used.
  const tele::InStruct request{address, 1};
  uint8_t answer[4] = {};
  s.returned = 0;
  if (!DeviceIoControl(s.device, tele::IOCTL_TELE_GET_DATA, const_cast<tele::InStruct*>(&request),
                       sizeof request, answer, sizeof answer, &s.returned, nullptr))
    return 0;
  return answer[0];
}

void WriteCardByte(uint16_t address, uint8_t value) {
  LibraryState& s = State();
  if (s.link == LinkKind::VirtualDevice) {
    PutAddress(address);
    s.input[2] = value;
    Exchange(vxd::kWriteCardByte);
    return;
  }
  // The request carries the header with the value straight after it; nothing comes back.
  uint8_t request[sizeof(tele::InStruct) + 1];
  const tele::InStruct header{address, 1};
  std::memcpy(request, &header, sizeof header);
  request[sizeof header] = value;
  s.returned = 0;
  DeviceIoControl(s.device, tele::IOCTL_TELE_SET_DATA, request, sizeof request, nullptr, 0,
                  &s.returned, nullptr);
}

}  // namespace vornak
