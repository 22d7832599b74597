#include "fake_tele.h"

#include <cstring>

#include <cardwin.h>
#include <codetables.h>
#include <telepublic.h>

namespace testsupport {

std::shared_ptr<FakeTele> FakeTele::Install() {
  auto fake = std::make_shared<FakeTele>();
  win32::SetDeviceResolver([fake](const std::string& name, DWORD, DWORD* error)
                               -> std::shared_ptr<win32::Device> {
    if (name == "TELE" || name == "tele") return fake;
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  });
  return fake;
}

void FakeTele::Queue(const DecodedPacket& packet) {
  const int row = packet.Row;
  QueueRaw(vornak::HammingCodeword(static_cast<uint8_t>((packet.Magazine & 7) | (row & 1) << 3)),
           vornak::HammingCodeword(static_cast<uint8_t>(row >> 1)), packet.Data);
}

void FakeTele::QueueRaw(uint8_t address0, uint8_t address1, const uint8_t (&data)[40]) {
  TVornakPacket record{};
  record.TVLineNum = vornak::ReverseBits(10);
  record.TTXPacket[0] = address0;
  record.TTXPacket[1] = address1;
  std::memcpy(record.TTXPacket + 2, data, 40);
  std::lock_guard<std::mutex> lock(mu_);
  packets_.push_back(record);
}

size_t FakeTele::Waiting() const {
  std::lock_guard<std::mutex> lock(mu_);
  return packets_.size();
}

void FakeTele::SetIrqCount(uint32_t count) {
  std::lock_guard<std::mutex> lock(mu_);
  irqCount_ = count;
}

std::vector<int> FakeTele::Tunings() const {
  std::lock_guard<std::mutex> lock(mu_);
  return tunings_;
}

DWORD FakeTele::Read(void* buffer, DWORD size, DWORD* done) {
  std::lock_guard<std::mutex> lock(mu_);
  *done = 0;
  if (size < tele::kRecordSize) return ERROR_INVALID_PARAMETER;
  if (packets_.empty()) return ERROR_SUCCESS;  // a read never waits
  std::memcpy(buffer, &packets_.front(), tele::kRecordSize);
  packets_.pop_front();
  *done = tele::kRecordSize;
  return ERROR_SUCCESS;
}

DWORD FakeTele::Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                        DWORD* done) {
  std::lock_guard<std::mutex> lock(mu_);
  *done = 0;
  tele::InStruct request{};
  if (code == tele::IOCTL_TELE_GET_INFO) {
    if (out_size < sizeof(tele::InfoStruct)) return ERROR_INSUFFICIENT_BUFFER;
    tele::InfoStruct info{};
    info.INT_Count = irqCount_;
    info.InSize = static_cast<uint32_t>(packets_.size());
    std::memcpy(out, &info, sizeof info);
    *done = sizeof info;
    return ERROR_SUCCESS;
  }
  if (code != tele::IOCTL_TELE_GET_DATA && code != tele::IOCTL_TELE_SET_DATA)
    return ERROR_INVALID_FUNCTION;
  if (in_size < sizeof request) return ERROR_INVALID_PARAMETER;
  std::memcpy(&request, in, sizeof request);
  if (request.nAddress >= cardwin::kSize || request.nSize != 1) return ERROR_INVALID_PARAMETER;
  if (code == tele::IOCTL_TELE_GET_DATA) {
    if (out_size < 1) return ERROR_INSUFFICIENT_BUFFER;
    static_cast<uint8_t*>(out)[0] = memory_[request.nAddress];
    *done = 1;
    return ERROR_SUCCESS;
  }
  if (in_size < sizeof request + 1) return ERROR_INVALID_PARAMETER;
  WriteByte(request.nAddress, static_cast<const uint8_t*>(in)[sizeof request]);
  return ERROR_SUCCESS;
}

void FakeTele::WriteByte(uint32_t address, uint8_t value) {
  memory_[address] = value;
  if (address == cardwin::kReset && value == cardwin::kResetRelease) {
    // The loader wakes up: a card with a tuner.
    memory_[cardwin::kLoaderMailbox] = cardwin::kLoaderReady;
    memory_[cardwin::kTunerId] = cardwin::kTunerFitted;
  } else if (address == cardwin::kLoaderMailbox && value != cardwin::kEndOfDownload) {
    memory_[cardwin::kLoaderMailbox] = cardwin::kBlockTaken;
  } else if (address == cardwin::kTunerCommand && value == cardwin::kTunerGo) {
    tunings_.push_back(memory_[cardwin::kTunerDividerHigh] << 8 |
                       memory_[cardwin::kTunerDividerLow]);
  }
}

}  // namespace testsupport
