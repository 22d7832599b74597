/*
 * Gives the link tests a fake virtual device that answers from the scripted card, and a machine
 * whose device names resolve to fakes over that one card. FakeVxd::Control logs each function
 * code, then writes or reads the card, reports the interrupt count or in-use flag, or hands over
 * one queued packet. Boot makes fresh fakes on every call and records each name asked. TearDown
 * frees the library only while a machine exists, so a test can call it itself and boot again.
 */
#include "fake_link.h"

#include <cstring>

#include "card_window.h"
#include "pc/stand_in_guard.h"
#include "tele_requests.h"
#include "vxd_requests.h"

namespace linktest {

uint32_t FakeVxd::Control(uint32_t code, const void* in, uint32_t in_size, void* out,
                          uint32_t out_size, uint32_t* done) {
  ++requests;
  functions.push_back(code);
  EXPECT_EQ(in_size, vxd::kBlockSize);
  EXPECT_EQ(out_size, vxd::kBlockSize);
  const uint8_t* input = static_cast<const uint8_t*>(in);
  uint8_t* output = static_cast<uint8_t*>(out);
  // The card address is the first two input bytes, low byte first: 0x34 then 0x12 gives 0x1234.
  const uint16_t address = uint16_t(input[0] | input[1] << 8);
  *done = 0;
  switch (code) {
    case vxd::kGetIrqCount: {
      const uint32_t count = card_.IrqCount();
      std::memcpy(output, &count, 4);
      *done = 4;
      break;
    }
    case vxd::kWriteCardByte:
      card_.Write(address, input[2]);
      break;
    case vxd::kReadCardByte:
      output[0] = card_.Read(address);
      *done = 1;
      break;
    case vxd::kInUse:
      output[0] = inUse ? 1 : 0;
      *done = 1;
      break;
    case vxd::kClaim:
    case vxd::kRelease:
      break;
    case vxd::kFetchPacket: {
      TVornakPacket record;
      if (card_.TakePacket(record, pc::ThreadsRunAtOnce())) {
        std::memcpy(output, &record, sizeof record);
        *done = vxd::kPacketRecordSize;
      }
      break;
    }
    default:
      ADD_FAILURE() << "function " << code << " is not one of the virtual device's";
  }
  return ERROR_SUCCESS;
}

void LinkFixture::Boot(const std::string* image, const std::string& machineKeys) {
  const std::string family = GetParam() == Link::VirtualDevice ? "95" : "NT";
  pc::testing::TestMachine::Files files;
  if (image) files.push_back({"system32/KELDRIN.BIN", *image});
  vm = std::make_unique<pc::testing::VirtualMachine>("Windows=" + family + "\n" + machineKeys,
                                                     files);
  tele = std::make_shared<FakeTele>(cardShared);
  vxd = std::make_shared<FakeVxd>(card);
  devices = {{tele::kOpenLeaf, tele}, {vxd::kMasterName, vxd}};
  pc::SetDeviceResolver([this](const std::string& name, uint32_t, uint32_t* error) {
    asked.push_back(name);
    auto it = devices.find(name);
    if (it != devices.end()) return it->second;
    *error = ERROR_FILE_NOT_FOUND;
    return std::shared_ptr<pc::Device>();
  });
}

int32_t LinkFixture::Open() {
  return GetParam() == Link::VirtualDevice ? VornakCreateM(-1) : VornakCreateNT();
}

void LinkFixture::TearDown() {
  if (vm) VornakFree();
  vm.reset();
}

TVornakPacket Record(uint8_t address0, uint8_t address1, uint8_t tag) {
  TVornakPacket p{};
  p.TVLineNum = cardwin::CardBitOrder(7);
  p.FramePos = cardwin::CardBitOrder(1);
  p.TTXPacket[0] = address0;
  p.TTXPacket[1] = address1;
  // Each data byte is tag plus its position, so with tag 1 the first data byte, TTXPacket[2], is
  // 3.
  for (int i = 2; i < 42; ++i) p.TTXPacket[i] = uint8_t(tag + i);
  return p;
}

}  // namespace linktest
