/*
 * VornakVxd reaches one card's memory over the ISA bus at the card's base and, at each interrupt,
 * copies the card's packet slots into a bounded queue; VxdClient turns the control codes of an
 * open handle into these calls. mu_ guards the queue, the count and the holder that the interrupt
 * routine and clients share, while the bus is accessed outside it. Claim empties the queue, so a
 * new holder starts fresh.
 */
#include "win95/vornak_vxd.h"

#include <windows.h>

#include <cstring>

#include "card_window.h"
#include "pc/machine.h"
#include "vxd_requests.h"

namespace win95 {
namespace {

constexpr uint8_t kNoCard = 0xFF;

// A slot on a text line that the card has not marked empty.
bool Carries(const TVornakPacket& record) {
  // Both raw fields go through CardBitOrder first; a record counts only if its line is a text line
  // and its frame position is not the empty marker.
  const int line = cardwin::CardBitOrder(record.TVLineNum);
  return line >= cardwin::kFirstTextLine && line <= cardwin::kLastTextLine &&
         cardwin::CardBitOrder(record.FramePos) != cardwin::kEmptyFramePos;
}

}  // namespace

VornakVxd::VornakVxd(int channel, std::optional<pc::IsaCardPlace> card)
    : channel_(channel), card_(std::move(card)) {}

void VornakVxd::Interrupt() {
  // Without a card there is nothing to acknowledge, and the interrupt is not counted.
  if (!card_) return;
  pc::IsaBus& bus = pc::Machine::Get().bus();
  bus.Read8(card_->base + cardwin::kIrqAckLow);
  bus.Read8(card_->base + cardwin::kIrqAckHigh);
  TVornakPacket slots[cardwin::kSlotCount];
  bus.Read(card_->base + cardwin::kPacketSlots, reinterpret_cast<uint8_t*>(slots), sizeof slots);
  // The bus reads above happen before locking, so clients wait only for the queue update.
  std::lock_guard<std::mutex> guard(mu_);
  ++irqCount_;
  for (const TVornakPacket& record : slots) {
    if (!Carries(record)) continue;
    // Once kBufferRecords (1000) packets are queued, newer ones are lost and counted in dropped_,
    // while the older ones stay.
    if (buffer_.size() < kBufferRecords)
      buffer_.push_back(record);
    else
      ++dropped_;
  }
}

uint8_t VornakVxd::ReadCard(uint16_t offset) {
  // A missing card, or an offset at or past kSize, reads kNoCard without touching the bus.
  if (!card_ || offset >= cardwin::kSize) return kNoCard;
  return pc::Machine::Get().bus().Read8(card_->base + offset);
}

void VornakVxd::WriteCard(uint16_t offset, uint8_t value) {
  if (!card_ || offset >= cardwin::kSize) return;
  pc::Machine::Get().bus().Write8(card_->base + offset, value);
}

uint32_t VornakVxd::IrqCount() {
  std::lock_guard<std::mutex> guard(mu_);
  return irqCount_;
}

std::optional<TVornakPacket> VornakVxd::TakePacket() {
  std::lock_guard<std::mutex> guard(mu_);
  if (buffer_.empty()) return std::nullopt;
  TVornakPacket record = buffer_.front();
  buffer_.pop_front();
  return record;
}

bool VornakVxd::HeldByOther(const void* client) {
  std::lock_guard<std::mutex> guard(mu_);
  return holder_ && holder_ != client;
}

// A new holder starts with an empty buffer: what came before belongs to nobody.
void VornakVxd::Claim(const void* client) {
  std::lock_guard<std::mutex> guard(mu_);
  // A claim while another client holds the channel changes nothing; the holder claiming again
  // empties the queue again.
  if (holder_ && holder_ != client) return;
  holder_ = client;
  buffer_.clear();
}

void VornakVxd::Release(const void* client) {
  std::lock_guard<std::mutex> guard(mu_);
  if (holder_ == client) holder_ = nullptr;
}

uint32_t VxdClient::Control(uint32_t code, const void* in, uint32_t in_size, void* out,
                            uint32_t out_size, uint32_t* done) {
  *done = 0;
  const uint8_t* input = static_cast<const uint8_t*>(in);
  uint8_t* output = static_cast<uint8_t*>(out);
  // A zero count means that buffer is not needed; otherwise its pointer must be non-null and large
  // enough, so needs(2, 1) asks for two input bytes and one output byte.
  auto needs = [&](uint32_t in_bytes, uint32_t out_bytes) {
    return (in_bytes == 0 || (in && in_size >= in_bytes)) &&
           (out_bytes == 0 || (out && out_size >= out_bytes));
  };
  switch (code) {
    case vxd::kGetIrqCount: {
      if (!needs(0, 4)) return ERROR_INVALID_PARAMETER;
      const uint32_t count = vxd_->IrqCount();
      // Little-endian: a count of 0x01020304 goes out as 04 03 02 01.
      for (int i = 0; i < 4; ++i) output[i] = uint8_t(count >> (8 * i));
      *done = 4;
      return ERROR_SUCCESS;
    }
    case vxd::kWriteCardByte:
      if (!needs(3, 0)) return ERROR_INVALID_PARAMETER;
      // The offset is in the first two input bytes, little-endian, so 0x10, 0x02 addresses 0x0210;
      // the value is the third byte.
      vxd_->WriteCard(uint16_t(input[0] | input[1] << 8), input[2]);
      return ERROR_SUCCESS;
    case vxd::kReadCardByte:
      if (!needs(2, 1)) return ERROR_INVALID_PARAMETER;
      output[0] = vxd_->ReadCard(uint16_t(input[0] | input[1] << 8));
      *done = 1;
      return ERROR_SUCCESS;
    case vxd::kInUse:
      if (!needs(0, 1)) return ERROR_INVALID_PARAMETER;
      output[0] = vxd_->HeldByOther(this) ? 1 : 0;
      *done = 1;
      return ERROR_SUCCESS;
    case vxd::kClaim:
      vxd_->Claim(this);
      return ERROR_SUCCESS;
    case vxd::kRelease:
      vxd_->Release(this);
      return ERROR_SUCCESS;
    case vxd::kFetchPacket: {
      if (!needs(0, vxd::kPacketRecordSize)) return ERROR_INVALID_PARAMETER;
      std::optional<TVornakPacket> record = vxd_->TakePacket();
      // An empty queue still succeeds, with *done left at 0.
      if (!record) return ERROR_SUCCESS;
      std::memcpy(output, &*record, sizeof *record);
      *done = vxd::kPacketRecordSize;
      return ERROR_SUCCESS;
    }
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace win95
