// The contract of the tele driver's device "\\.\TELE", shared by the driver and the
// receiver library: control codes and request records. A read returns one 52-byte
// TVornakPacket (vornak_packet.h), byte for byte as the card wrote it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornak_packet.h"

namespace tele {

// Device type 0x80FF, buffered transfer, any access; the function number in bits 2 to 13.
constexpr uint32_t TeleControlCode(uint32_t function) {
  return (0x80FFu << 16) | (function << 2);
}

inline constexpr uint32_t IOCTL_TELE_GET_INFO = TeleControlCode(5);  // 0x80FF0014
inline constexpr uint32_t IOCTL_TELE_SET_DATA = TeleControlCode(6);  // 0x80FF0018
inline constexpr uint32_t IOCTL_TELE_GET_DATA = TeleControlCode(7);  // 0x80FF001C
inline constexpr uint32_t IOCTL_TELE_RESET = TeleControlCode(8);     // 0x80FF0020

static_assert(IOCTL_TELE_GET_INFO == 0x80FF0014 && IOCTL_TELE_RESET == 0x80FF0020);

// Answer of IOCTL_TELE_GET_INFO: the driver's state at the time of the request.
struct InfoStruct {
  uint32_t Overflow;   // 1 when the ring filled up since the last read or reset
  uint32_t InPos;      // ring write index, 0 to 999
  uint32_t OutPos;     // ring read index, 0 to 999
  uint32_t InSize;     // records waiting, 0 to 1000
  uint32_t IRQ_Num;    // the interrupt line from the registry
  uint32_t Mem_Base;   // address at which the card window is mapped (low 32 bits)
  uint32_t INT_Count;  // interrupts taken since the driver started
};

// Header of IOCTL_TELE_SET_DATA (followed by nSize bytes) and IOCTL_TELE_GET_DATA.
struct InStruct {
  uint32_t nAddress;  // offset into the card window
  uint32_t nSize;     // number of bytes
};

static_assert(sizeof(InfoStruct) == 28);
static_assert(offsetof(InfoStruct, INT_Count) == 24);
static_assert(sizeof(InStruct) == 8);

inline constexpr uint32_t kRecordSize = sizeof(TVornakPacket);  // one read: one record

// The names in the kernel's namespace: the device, the link that user mode opens it by,
// and the event the driver signals when records wait.
inline constexpr char kDeviceName[] = "\\Device\\Tele";
inline constexpr char kLinkName[] = "\\DosDevices\\Tele";
inline constexpr char kEventName[] = "\\BaseNamedObjects\\TeleSignalEvnt";

// The same names as user mode gives them: the link's name alone, the path CreateFileA
// takes ("\\.\TELE") and the event's name alone, as OpenEventA takes it.
inline constexpr char kOpenLeaf[] = "TELE";
inline constexpr char kOpenPath[] = "\\\\.\\TELE";
inline constexpr char kEventLeaf[] = "TeleSignalEvnt";

// A name in the UTF-16 the kernel's calls take, made from the same characters when the
// driver is compiled.
template <size_t N>
struct KernelName {
  char16_t text[N];
  constexpr explicit KernelName(const char (&name)[N]) : text{} {
    for (size_t i = 0; i < N; ++i) text[i] = char16_t(name[i]);
  }
};
inline constexpr KernelName kDeviceNameW(kDeviceName);
inline constexpr KernelName kLinkNameW(kLinkName);
inline constexpr KernelName kEventNameW(kEventName);

}  // namespace tele
