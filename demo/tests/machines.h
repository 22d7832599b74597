// Emulated PCs for the viewer's tests: the card on the NT driver or on the Windows 95
// virtual device, the card's firmware image in the system folder, and what the antenna
// receives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "card/firmware_image.h"
#include "pc/testing/virtual_machine.h"
#include "win32/device.h"
#include "win95/vxd_image.h"

namespace ostreltest {

enum class Family { Nt, Win95 };

inline const char* FamilyName(Family f) {
  return f == Family::Nt ? "NT" : "Win95";
}

struct MachineSetup {
  Family family = Family::Nt;
  std::string card = "Base=0xD0000\nIRQ=10\nChannel=0\n";  // keys of [Card]
  std::string air = "49.75=builtin\n";                     // keys of [Air]; empty: no station
  bool driver = true;                                      // NT: the tele service in the registry
  bool firmware = true;                                    // KELDRIN.BIN in the system folder
  std::string machineKeys = "Locale=en_US\n";              // more keys of [Machine]
  pc::testing::TestMachine::Files files = {};              // more files
};

inline std::string Firmware() {
  const auto image = card::MakeFirmwareImage();
  return std::string(image.begin(), image.end());
}

// The tele service, started with the system, from the driver image of this build.
inline std::string TeleRegistry() {
  return std::string(
             "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele]\n") +
         "\"Type\"=dword:00000001\n\"Start\"=dword:00000002\n\"ImagePath\"=\"" + TELE_DRIVER_FILE +
         "\"\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele\\Parameters]\n"
         "\"Base\"=dword:000d0000\n\"IRQ\"=dword:0000000a\n";
}

// The profile text after "[Machine]\n", and the files beside it.
inline std::string ProfileTail(const MachineSetup& setup, pc::testing::TestMachine::Files& files) {
  files = setup.files;
  if (setup.firmware) files.push_back({"system32/KELDRIN.BIN", Firmware()});
  std::string tail = setup.machineKeys;
  if (setup.family == Family::Nt) {
    tail += "Windows=NT\n";
    if (setup.driver) {
      files.push_back({"system.reg", TeleRegistry()});
      tail += "Registry=system.reg\n";
    }
  } else {
    tail += "Windows=95\n";
    files.push_back({"system32/vornakm.vxd", win95::MakeVxdImage("VORNAKM", 0x7FEE)});
  }
  tail += "[Card]\n" + setup.card;
  if (!setup.air.empty()) tail += "[Air]\n" + setup.air;
  return tail;
}

// A booted machine on the virtual clock.
inline std::unique_ptr<pc::testing::VirtualMachine> Boot(const MachineSetup& setup) {
  pc::testing::TestMachine::Files files;
  const std::string tail = ProfileTail(setup, files);
  return std::make_unique<pc::testing::VirtualMachine>(tail, files);
}

// ---- Opens that fail ---------------------------------------------------------------------

// A driver in front of a card whose loader never takes a block.
class StuckLoader : public win32::Device {
 public:
  DWORD Control(DWORD code, const void* in, DWORD, void* out, DWORD, DWORD* done) override {
    *done = 0;
    if (code == 0x80FF001C) {  // read one byte of card memory
      uint32_t address = 0;
      std::memcpy(&address, in, sizeof address);
      static_cast<uint8_t*>(out)[0] = address == 0xC00 ? 0x2E : address == 0xC3B ? 0x50 : 0;
      *done = 4;
    }
    return ERROR_SUCCESS;
  }
};

struct FailCase {
  const char* name;
  MachineSetup machine;
  const char* message;  // what the programs show
};
inline void PrintTo(const FailCase& c, std::ostream* os) {
  *os << c.name;
}

// Each way the card's open fails, with the machine that makes it fail.
inline std::vector<FailCase> OpenFailures() {
  return {{"DriverNotLoaded", {.driver = false}, "VXD Not Found"},
          {"ChannelHeld", {.family = Family::Win95}, "Channel Is Allready Opened"},
          {"CardElsewhere",
           {.family = Family::Win95, .card = "Base=0xD0000\nIRQ=10\nChannel=1\n"},
           "Vornak Card not Found"},
          {"NoFirmware", {.firmware = false}, "Bin File Error"},
          {"BlockNotTaken", {.driver = false}, "Download Error"}};
}

// On the booted machine of `c`, what the profile alone cannot arrange: another program
// holds the channel, or the driver's card never takes a block. Returns the other
// program's handle (to close at the end), or INVALID_HANDLE_VALUE.
inline HANDLE ArrangeOpenFailure(const FailCase& c) {
  const std::string message = c.message;
  if (message == "Download Error") {
    win32::SetDeviceResolver([](const std::string& name, DWORD, DWORD* error) {
      if (name == "TELE") return std::shared_ptr<win32::Device>(std::make_shared<StuckLoader>());
      *error = ERROR_FILE_NOT_FOUND;
      return std::shared_ptr<win32::Device>();
    });
  }
  if (message != "Channel Is Allready Opened") return INVALID_HANDLE_VALUE;
  HANDLE other = CreateFileA("\\\\.\\VORNAKM", 0, 0, nullptr, 0, 0, nullptr);
  uint8_t in[100] = {}, out[100] = {};
  DWORD returned = 0;
  DeviceIoControl(other, 14, in, 100, out, 100, &returned, nullptr);  // claim
  return other;
}

}  // namespace ostreltest
