#include "fake_tele.h"

#include <windows.h>

#include <strings.h>

#include <cstring>

#include "air/packet.h"
#include "card_window.h"
#include "pc/stand_in_guard.h"
#include "tele_requests.h"

namespace testsupport {

std::shared_ptr<FakeTele> FakeTele::Install(std::shared_ptr<ScriptedCard> card) {
  auto fake = std::make_shared<FakeTele>(std::move(card));
  pc::SetDeviceResolver(
      [fake](const std::string& name, uint32_t, uint32_t* error) -> std::shared_ptr<pc::Device> {
        if (strcasecmp(name.c_str(), tele::kOpenLeaf) == 0) return fake;
        *error = ERROR_FILE_NOT_FOUND;
        return nullptr;
      });
  return fake;
}

void FakeTele::Queue(const DecodedPacket& packet) {
  const int row = packet.Row;
  QueueRaw(air::Hamming84((packet.Magazine & 7) | (row & 1) << 3), air::Hamming84(row >> 1),
           packet.Data);
}

void FakeTele::QueueRaw(uint8_t address0, uint8_t address1, const uint8_t (&data)[40]) {
  card_->QueuePacket(RawRecord(address0, address1, data));
}

// The count stays exact without a locked increment where the machine's threads take
// turns (the virtual clock); only threads that truly run at once need one.
void FakeTele::CountRequest(bool threadsRunAtOnce) {
  if (threadsRunAtOnce)
    requests_.fetch_add(1, std::memory_order_relaxed);
  else
    requests_.store(requests_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// A read takes one record; with none waiting it moves nothing (a read never waits).
uint32_t FakeTele::Read(void* buffer, uint32_t size, uint32_t* done) {
  const bool threadsRunAtOnce = pc::ThreadsRunAtOnce();
  CountRequest(threadsRunAtOnce);
  *done = 0;
  if (size != tele::kRecordSize) return ERROR_INVALID_PARAMETER;
  TVornakPacket record;
  if (!card_->TakePacket(record, threadsRunAtOnce)) return ERROR_SUCCESS;
  std::memcpy(buffer, &record, tele::kRecordSize);
  *done = tele::kRecordSize;
  return ERROR_SUCCESS;
}

// The information request and one-byte card memory requests; other codes succeed with
// nothing, as the driver's do.
uint32_t FakeTele::Control(uint32_t code, const void* in, uint32_t in_size, void* out,
                           uint32_t out_size, uint32_t* done) {
  CountRequest(pc::ThreadsRunAtOnce());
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
    info.INT_Count = card_->IrqCount();
    info.InSize = uint32_t(card_->Waiting());
    std::memcpy(out, &info, sizeof info);
    *done = sizeof info;
  } else if (code == tele::IOCTL_TELE_SET_DATA) {
    if (in_size != sizeof header + 1) return ERROR_INSUFFICIENT_BUFFER;
    card_->Write(header.nAddress, static_cast<const uint8_t*>(in)[sizeof header]);
  } else if (code == tele::IOCTL_TELE_GET_DATA) {
    if (in_size != sizeof header || out_size < 1) return ERROR_INSUFFICIENT_BUFFER;
    static_cast<uint8_t*>(out)[0] = card_->Read(header.nAddress);
    *done = 1;
  }
  return ERROR_SUCCESS;
}

}  // namespace testsupport
