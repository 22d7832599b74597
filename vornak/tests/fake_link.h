// The card and the two devices in front of it, for tests of the library's link code: a
// scripted card, the fake tele driver of the test support and a fake virtual device over
// the same card, installed by name on a virtual-clock machine.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_tele.h"
#include "pc/devices.h"
#include "pc/testing/virtual_machine.h"
#include "scripted_card.h"
#include "vornak.h"

namespace linktest {

using testsupport::FakeTele;
using testsupport::ScriptedCard;

// The virtual device's side: functions 6, 9, 10, 11, 14, 15 and 19 with 100-byte blocks.
class FakeVxd : public pc::Device {
 public:
  explicit FakeVxd(ScriptedCard& card) : card_(card) {}
  uint32_t Control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                   uint32_t* done) override;
  void Close() override { closed = true; }

  int requests = 0;
  bool closed = false;
  std::vector<DWORD> functions;  // every function asked for, in order
  bool inUse = false;            // another client holds the channel

 private:
  ScriptedCard& card_;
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
  // Requests of the link's device so far, and whether its handle was closed.
  int requests() { return GetParam() == Link::VirtualDevice ? vxd->requests : tele->requests(); }
  bool closed() { return GetParam() == Link::VirtualDevice ? vxd->closed : tele->closed(); }

  std::unique_ptr<pc::testing::VirtualMachine> vm;
  std::shared_ptr<ScriptedCard> cardShared = std::make_shared<ScriptedCard>();
  ScriptedCard& card = *cardShared;
  std::shared_ptr<FakeTele> tele;
  std::shared_ptr<FakeVxd> vxd;
  std::map<std::string, std::shared_ptr<pc::Device>> devices;  // by device name
  std::vector<std::string> asked;                              // names opened, in order

  void TearDown() override;
};

// A packet record as the card writes it: line and frame byte in the card's bit order,
// the two address bytes and a data pattern that tells packets apart.
TVornakPacket Record(uint8_t address0, uint8_t address1, uint8_t tag = 0);

}  // namespace linktest
