#include "fake_link.h"

#include <cstring>

#include "cardwin.h"
#include "codetables.h"
#include "pc/clock.h"
#include "telepublic.h"
#include "vxdpublic.h"

namespace linktest {

uint8_t FakeCard::Read(uint16_t address) {
  if (!present) return 0xFF;
  if (address == cardwin::kLoaderMailbox && pollsLeft_ > 0 && --pollsLeft_ == 0)
    memory[address] = cardwin::kBlockTaken;
  return memory[address & 0xFFF];
}

void FakeCard::WriteByte(uint16_t address, uint8_t value) {
  writes.push_back({address, value, pc::Now()});
  if (!present) return;
  memory[address & 0xFFF] = value;
  if (address == cardwin::kReset) {
    released_ = value == cardwin::kResetRelease;
    if (released_) {
      memory[cardwin::kLoaderMailbox] = loaderAnswer;
      memory[cardwin::kTunerId] = tunerId;
    }
    return;
  }
  if (address == cardwin::kLoaderMailbox && released_ && value != cardwin::kEndOfDownload) {
    const int groups = vornak::kReversal[value];
    const uint8_t* first = &memory[cardwin::kFirmwareBlock];
    blocks.emplace_back(first, first + groups * cardwin::kGroupBytes);
    pollsLeft_ = answerOnPoll;
  }
}

std::vector<uint8_t> FakeCard::WritesTo(uint16_t address) const {
  std::vector<uint8_t> values;
  for (const Write& w : writes)
    if (w.address == address) values.push_back(w.value);
  return values;
}

std::vector<FakeCard::Write> FakeCard::WritesIn(uint16_t first, uint16_t last) const {
  std::vector<Write> in;
  for (const Write& w : writes)
    if (w.address >= first && w.address <= last) in.push_back(w);
  return in;
}

DWORD FakeTele::Read(void* buffer, DWORD size, DWORD* done) {
  ++log.requests;
  *done = 0;
  if (size != tele::kRecordSize) return ERROR_INVALID_PARAMETER;
  if (card_.packets.empty()) return ERROR_SUCCESS;
  std::memcpy(buffer, &card_.packets.front(), sizeof(TVornakPacket));
  card_.packets.pop_front();
  *done = tele::kRecordSize;
  return ERROR_SUCCESS;
}

DWORD FakeTele::Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                        DWORD* done) {
  ++log.requests;
  *done = 0;
  tele::InStruct header{};
  if (code == tele::IOCTL_TELE_SET_DATA || code == tele::IOCTL_TELE_GET_DATA) {
    if (in_size < sizeof header) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(&header, in, sizeof header);
    if (header.nSize != 1 || header.nAddress >= cardwin::kSize) return ERROR_INVALID_PARAMETER;
  }
  if (code == tele::IOCTL_TELE_GET_INFO) {
    if (failInfo) return ERROR_GEN_FAILURE;
    if (out_size < sizeof(tele::InfoStruct)) return ERROR_INSUFFICIENT_BUFFER;
    tele::InfoStruct info{};
    info.INT_Count = card_.irqCount;
    std::memcpy(out, &info, sizeof info);
    *done = sizeof info;
  } else if (code == tele::IOCTL_TELE_SET_DATA) {
    if (in_size != sizeof header + 1) return ERROR_INSUFFICIENT_BUFFER;
    card_.WriteByte(uint16_t(header.nAddress), static_cast<const uint8_t*>(in)[sizeof header]);
  } else if (code == tele::IOCTL_TELE_GET_DATA) {
    if (in_size != sizeof header || out_size < 1) return ERROR_INSUFFICIENT_BUFFER;
    static_cast<uint8_t*>(out)[0] = card_.Read(uint16_t(header.nAddress));
    *done = 1;
  }
  return ERROR_SUCCESS;
}

DWORD FakeVxd::Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                       DWORD* done) {
  ++log.requests;
  functions.push_back(code);
  EXPECT_EQ(in_size, vxd::kBlockSize);
  EXPECT_EQ(out_size, vxd::kBlockSize);
  const uint8_t* input = static_cast<const uint8_t*>(in);
  uint8_t* output = static_cast<uint8_t*>(out);
  const uint16_t address = uint16_t(input[0] | input[1] << 8);
  *done = 0;
  switch (code) {
    case vxd::kGetIrqCount:
      std::memcpy(output, &card_.irqCount, 4);
      *done = 4;
      break;
    case vxd::kWriteCardByte:
      card_.WriteByte(address, input[2]);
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
    case vxd::kFetchPacket:
      if (card_.packets.empty()) break;
      std::memcpy(output, &card_.packets.front(), sizeof(TVornakPacket));
      card_.packets.pop_front();
      *done = vxd::kPacketRecordSize;
      break;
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
  tele = std::make_shared<FakeTele>(card);
  vxd = std::make_shared<FakeVxd>(card);
  devices = {{"TELE", tele}, {"VORNAKM", vxd}};
  win32::SetDeviceResolver([this](const std::string& name, DWORD, DWORD* error) {
    asked.push_back(name);
    auto it = devices.find(name);
    if (it != devices.end()) return it->second;
    *error = ERROR_FILE_NOT_FOUND;
    return std::shared_ptr<win32::Device>();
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
  p.TVLineNum = vornak::kReversal[7];
  p.FramePos = vornak::kReversal[1];
  p.TTXPacket[0] = address0;
  p.TTXPacket[1] = address1;
  for (int i = 2; i < 42; ++i) p.TTXPacket[i] = uint8_t(tag + i);
  return p;
}

}  // namespace linktest
