// A small stand-in for the card and the two devices in front of it, for tests of the
// library's link code: a card window whose loader answers like the card's, a fake NT
// driver "TELE" and a fake virtual device, installed by name on a virtual-clock machine.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/testing/virtual_machine.h"
#include "vornak.h"
#include "win32/device.h"

namespace linktest {

// A card window with the loader's mailbox protocol and nothing else.
class FakeCard {
 public:
  struct Write {
    uint16_t address;
    uint8_t value;
    int64_t when;  // emulated microseconds
  };

  bool present = true;          // an absent card reads 0xFF everywhere, as an empty bus does
  uint8_t loaderAnswer = 0x2E;  // what the loader leaves at 0xC00 after a reset
  uint8_t tunerId = 0x50;       // and at 0xC3B
  int answerOnPoll = 1;         // the mailbox reads 0 on this read after a handover; 0: never

  std::array<uint8_t, 0x1000> memory{};
  std::vector<Write> writes;                 // every write, in order
  std::vector<std::vector<uint8_t>> blocks;  // each block handed over, as the loader saw it
  std::deque<TVornakPacket> packets;         // what the slicer will deliver, in order
  uint32_t irqCount = 0;

  uint8_t Read(uint16_t address);
  void WriteByte(uint16_t address, uint8_t value);

  // The values written to one address, in order.
  std::vector<uint8_t> WritesTo(uint16_t address) const;
  // Writes to addresses in [first, last], in order.
  std::vector<Write> WritesIn(uint16_t first, uint16_t last) const;

 private:
  bool released_ = false;  // out of reset since the last reset pulse
  int pollsLeft_ = 0;      // reads of the mailbox until the pending block counts as taken
};

// What every fake device keeps of its use.
struct DeviceLog {
  int requests = 0;
  bool closed = false;
};

// The tele driver's side of the link: 52-byte reads, the information and card-memory
// requests. `failInfo` makes the information request fail without touching the output.
class FakeTele : public win32::Device {
 public:
  explicit FakeTele(FakeCard& card) : card_(card) {}
  DWORD Read(void* buffer, DWORD size, DWORD* done) override;
  DWORD Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                DWORD* done) override;
  void Close() override { log.closed = true; }

  DeviceLog log;
  bool failInfo = false;

 private:
  FakeCard& card_;
};

// The virtual device's side: functions 6, 9, 10, 11, 14, 15 and 19 with 100-byte blocks.
class FakeVxd : public win32::Device {
 public:
  explicit FakeVxd(FakeCard& card) : card_(card) {}
  DWORD Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                DWORD* done) override;
  void Close() override { log.closed = true; }

  DeviceLog log;
  std::vector<DWORD> functions;  // every function asked for, in order
  bool inUse = false;            // another client holds the channel

 private:
  FakeCard& card_;
};

enum class Link { VirtualDevice, NtDriver };

inline std::string LinkName(const ::testing::TestParamInfo<Link>& info) {
  return info.param == Link::VirtualDevice ? "VirtualDevice" : "NtDriver";
}

// A machine of the family that goes with the link, a firmware image in its system folder
// (none when `image` is absent), and the fake devices "VORNAKM" and "TELE" over one card.
class LinkFixture : public ::testing::TestWithParam<Link> {
 protected:
  // Boots the machine; call once per test before the first library call.
  void Boot(const std::string* image, const std::string& machineKeys = "");
  void Boot(const std::string& image = "") { Boot(&image); }

  // The open of the link under test.
  int32_t Open();
  DeviceLog& log() { return GetParam() == Link::VirtualDevice ? vxd->log : tele->log; }
  // Requests of either device so far.
  int requests() { return log().requests; }

  std::unique_ptr<pc::testing::VirtualMachine> vm;
  FakeCard card;
  std::shared_ptr<FakeTele> tele;
  std::shared_ptr<FakeVxd> vxd;
  std::map<std::string, std::shared_ptr<win32::Device>> devices;  // by device name
  std::vector<std::string> asked;                                 // names opened, in order

  void TearDown() override;
};

// A packet record as the card writes it: line and frame byte in the card's bit order,
// the two address bytes and a data pattern that tells packets apart.
TVornakPacket Record(uint8_t address0, uint8_t address1, uint8_t tag = 0);

}  // namespace linktest
