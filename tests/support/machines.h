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
#include "fake_tele.h"
#include "pc/testing/virtual_machine.h"
#include "vxd_requests.h"
#include "win95/vxd_image.h"

namespace ostreltest {

enum class Family { Nt, Win95 };

inline const char* FamilyName(Family f) {
  return f == Family::Nt ? "NT" : "Win95";
}

struct MachineSetup {
  Family family = Family::Nt;
  std::string card = "Base=0xD0000\nIRQ=10\n";  // keys of [Card]
  std::string air = "49.75=builtin\n";          // keys of [Air]; empty: no station
  bool driver = true;                           // NT: the tele service in the registry
  bool firmware = true;                         // KELDRIN.BIN in the system folder
  std::string machineKeys = "Locale=en_US\n";   // more keys of [Machine]
  pc::testing::TestMachine::Files files = {};   // more files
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
    files.push_back(
        {"system32/vornakm.vxd", win95::MakeVxdImage(vxd::kMasterName, win95::kMasterDeviceId)});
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
    // A driver in front of a card whose loader never takes a block.
    testsupport::FakeTele::Install()->card().answerOnPoll = 0;
  }
  if (message != "Channel Is Allready Opened") return INVALID_HANDLE_VALUE;
  HANDLE other = CreateFileA("\\\\.\\VORNAKM", 0, 0, nullptr, 0, 0, nullptr);
  uint8_t in[vxd::kBlockSize] = {}, out[vxd::kBlockSize] = {};
  DWORD returned = 0;
  DeviceIoControl(other, vxd::kClaim, in, vxd::kBlockSize, out, vxd::kBlockSize, &returned,
                  nullptr);
  return other;
}

}  // namespace ostreltest
