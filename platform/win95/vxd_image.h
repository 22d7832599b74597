// The image of a dynamically loaded virtual device of the emulated 95 family (vornakm.vxd
// and its numbered copies). All numbers little-endian:
//
//   offset 0    "VXD95EMU"           signature
//   offset 8    u16 version (1), u16 record count
//   offset 12   records: u8 kind, u8 length, `length` bytes
//
//   kind 1  module      name, 8 bytes, NUL-padded                    ("VORNAKM\0")
//   kind 2  descriptor  name, 8 bytes, space-padded; u16 device id; u8 major, u8 minor
//   kind 3  services    u16 device id; u8 count; the function numbers served
//   kind 4  entry point symbol, NUL-terminated                       ("VORNAKM_Control")
//
// The device name thus stands in six places (module, descriptor and the four entry points)
// and the identifier in two (descriptor and services); nothing else in an image holds the
// name or the identifier's two bytes, so a copy made by patching all of them stays
// consistent. The loader accepts an image only when all six names and both identifiers
// agree with each other and with the name the program opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace win95 {

inline constexpr char kSignature[] = "VXD95EMU";
inline constexpr uint16_t kFormatVersion = 1;
inline constexpr uint16_t kMasterDeviceId = 0x7FEE;  // VORNAKM, the card of channel 0

// The identifier of the device VORNAKc: 0x7FEE + (c - '0'), and 0x7FEE for the master M.
uint16_t DeviceIdOf(char channel);

// The image of device `name` (seven characters) with identifier `id`.
std::string MakeVxdImage(const std::string& name, uint16_t id);

struct VxdIdentity {
  std::string name;  // as the image spells it
  uint16_t id = 0;
};

// Reads and checks an image: well-formed, all names and identifiers in agreement, the name
// of the form VORNAKc and the identifier the one of c. nullopt and *why otherwise.
std::optional<VxdIdentity> ReadVxdImage(const std::string& bytes, std::string* why);

}  // namespace win95
