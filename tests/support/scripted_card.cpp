/*
 * Emulates the card's memory window behind one mutex: byte and block reads and writes all go
 * through ReadLocked and WriteLocked, which wrap the offset into the window and react to a few
 * addresses. Releasing reset seeds the loader mailbox and tuner id. A mailbox write notes the
 * firmware block and arms a countdown, so a later poll of the mailbox reads as taken. A tuner go
 * command notes the divider. Beside this, a packet queue is filled by QueuePacket(s) and drained
 * by TakePacket through a read index. Reset restores the script's defaults, clears what was noted
 * and the queue, and then empties the slots.
 */
#include "scripted_card.h"

#include <cstring>

#include "pc/clock.h"

namespace testsupport {

uint8_t ScriptedCard::Read(uint32_t offset) {
  std::lock_guard<std::mutex> guard(mu_);
  return ReadLocked(offset);
}

void ScriptedCard::Write(uint32_t offset, uint8_t value) {
  std::lock_guard<std::mutex> guard(mu_);
  WriteLocked(offset, value);
}

void ScriptedCard::ReadBlock(uint32_t offset, uint8_t* out, uint32_t count) {
  std::lock_guard<std::mutex> guard(mu_);
  for (uint32_t i = 0; i < count; ++i) out[i] = ReadLocked(offset + i);
}

void ScriptedCard::WriteBlock(uint32_t offset, const uint8_t* in, uint32_t count) {
  std::lock_guard<std::mutex> guard(mu_);
  for (uint32_t i = 0; i < count; ++i) WriteLocked(offset + i, in[i]);
}

uint8_t ScriptedCard::ReadLocked(uint32_t offset) {
  // Masking keeps any offset inside the window; this holds only while kSize is a power of two.
  offset &= cardwin::kSize - 1;
  // An absent card reads 0xFF before any side effect, so it counts no acknowledgements and
  // advances no loader countdown.
  if (!present) return 0xFF;
  if (offset == cardwin::kIrqAckLow || offset == cardwin::kIrqAckHigh) ++acks_;
  // The countdown makes the answerOnPoll-th read after a block write return kBlockTaken. With
  // answerOnPoll 1, the first poll sees it. With 0, pollsLeft_ stays 0 and the mailbox keeps what
  // was written.
  if (offset == cardwin::kLoaderMailbox && pollsLeft_ > 0 && --pollsLeft_ == 0)
    memory_[offset] = cardwin::kBlockTaken;
  return memory_[offset];
}

void ScriptedCard::WriteLocked(uint32_t offset, uint8_t value) {
  offset &= cardwin::kSize - 1;
  // Writes are noted with their virtual time even when no card is present, so a test sees what was
  // attempted.
  if (noting) writes_.push_back({uint16_t(offset), value, pc::Now()});
  if (!present) return;
  memory_[offset] = value;
  if (offset == cardwin::kReset) {
    if (noting) resets_.push_back(value);
    // Any reset value other than kResetRelease clears released_, and later mailbox writes then
    // note no block.
    released_ = value == cardwin::kResetRelease;
    if (released_) {
      memory_[cardwin::kLoaderMailbox] = loaderAnswer;
      memory_[cardwin::kTunerId] = tunerId;
    }
  } else if (offset == cardwin::kLoaderMailbox && released_ && value != cardwin::kEndOfDownload) {
    // The mailbox value is in card bit order. The byte count is capped so the noted block never
    // runs past the end of the window.
    const int groups = cardwin::CardBitOrder(value);
    const uint8_t* first = &memory_[cardwin::kFirmwareBlock];
    const size_t bytes = std::min<size_t>(size_t(groups) * cardwin::kGroupBytes,
                                          cardwin::kSize - cardwin::kFirmwareBlock);
    if (noting) blocks_.emplace_back(first, first + bytes);
    // Each new block restarts the countdown from answerOnPoll.
    pollsLeft_ = answerOnPoll;
  } else if (offset == cardwin::kTunerCommand && value == cardwin::kTunerGo) {
    if (noting)
      tunings_.push_back(memory_[cardwin::kTunerDividerHigh] << 8 |
                         memory_[cardwin::kTunerDividerLow]);
  }
}

void ScriptedCard::Reset() {
  {
    std::lock_guard<std::mutex> guard(mu_);
    present = true;
    loaderAnswer = cardwin::kLoaderReady;
    tunerId = cardwin::kTunerFitted;
    answerOnPoll = 1;
    noting = true;
    memory_.fill(0);
    released_ = false;
    pollsLeft_ = 0;
    writes_.clear();
    resets_.clear();
    blocks_.clear();
    tunings_.clear();
    acks_ = 0;
    packets_.clear();
    nextPacket_ = 0;
    irqCount_ = 0;
  }
  // ClearSlots runs outside the guarded block because SetSlot locks mu_ itself; std::mutex is not
  // recursive, so calling it inside would deadlock.
  ClearSlots();
}

uint8_t ScriptedCard::Peek(uint32_t offset) {
  std::lock_guard<std::mutex> guard(mu_);
  return memory_[offset & (cardwin::kSize - 1)];
}

void ScriptedCard::Poke(uint32_t offset, uint8_t value) {
  std::lock_guard<std::mutex> guard(mu_);
  memory_[offset & (cardwin::kSize - 1)] = value;
}

void ScriptedCard::ClearSlots() {
  for (int slot = 0; slot < cardwin::kSlotCount; ++slot)
    SetSlot(slot, cardwin::CardBitOrder(cardwin::kEmptyLine),
            cardwin::CardBitOrder(cardwin::kEmptyFramePos), 0);
}

void ScriptedCard::SetSlot(int slot, uint8_t line_raw, uint8_t frame_raw, uint8_t tag) {
  std::lock_guard<std::mutex> guard(mu_);
  uint8_t* p = &memory_[cardwin::SlotAddress(slot)];
  p[0] = line_raw;
  p[1] = frame_raw;
  std::memset(p + 2, tag, cardwin::kSlotSize - 2);
}

void ScriptedCard::SetRecord(int slot, const TVornakPacket& record) {
  std::lock_guard<std::mutex> guard(mu_);
  std::memcpy(&memory_[cardwin::SlotAddress(slot)], &record, sizeof record);
}

std::vector<ScriptedCard::Written> ScriptedCard::Writes() {
  std::lock_guard<std::mutex> guard(mu_);
  return writes_;
}

std::vector<uint8_t> ScriptedCard::WritesTo(uint16_t address) {
  std::vector<uint8_t> values;
  // Writes() hands back a copy taken under the lock, so filtering needs no lock.
  for (const Written& w : Writes())
    if (w.address == address) values.push_back(w.value);
  return values;
}

std::vector<ScriptedCard::Written> ScriptedCard::WritesIn(uint16_t first, uint16_t last) {
  std::vector<Written> in;
  for (const Written& w : Writes())
    if (w.address >= first && w.address <= last) in.push_back(w);
  return in;
}

void ScriptedCard::ClearWrites() {
  std::lock_guard<std::mutex> guard(mu_);
  writes_.clear();
}

std::vector<uint8_t> ScriptedCard::Resets() {
  std::lock_guard<std::mutex> guard(mu_);
  return resets_;
}

std::vector<std::vector<uint8_t>> ScriptedCard::Blocks() {
  std::lock_guard<std::mutex> guard(mu_);
  return blocks_;
}

std::vector<int> ScriptedCard::Tunings() {
  std::lock_guard<std::mutex> guard(mu_);
  return tunings_;
}

int ScriptedCard::Acks() {
  std::lock_guard<std::mutex> guard(mu_);
  return acks_;
}

void ScriptedCard::QueuePacket(const TVornakPacket& record) {
  std::lock_guard<std::mutex> guard(mu_);
  DropTakenLocked();
  packets_.push_back(record);
}

void ScriptedCard::QueuePackets(const std::vector<TVornakPacket>& records) {
  std::lock_guard<std::mutex> guard(mu_);
  DropTakenLocked();
  packets_.insert(packets_.end(), records.begin(), records.end());
}

// Taken packets are dropped from the front once they are the greater part, so a queue
// that is refilled before it runs dry stays within twice what waits.
void ScriptedCard::DropTakenLocked() {
  // Erasing waits until taken packets are at least half the vector. With 10 queued and 6 taken, 6
  // < 4 fails and 6 are erased. With 3 taken, 3 < 7 keeps them. nextPacket_ never exceeds the
  // size, so the subtraction cannot wrap.
  if (nextPacket_ == 0 || nextPacket_ < packets_.size() - nextPacket_) return;
  packets_.erase(packets_.begin(), packets_.begin() + std::ptrdiff_t(nextPacket_));
  nextPacket_ = 0;
}

bool ScriptedCard::TakePacket(TVornakPacket& record, bool threadsRunAtOnce) {
  // When threads take turns, the lock is skipped; every other member still locks.
  if (!threadsRunAtOnce) return TakePacketLocked(record);
  std::lock_guard<std::mutex> guard(mu_);
  return TakePacketLocked(record);
}

bool ScriptedCard::TakePacketLocked(TVornakPacket& record) {
  const size_t count = packets_.size();
  if (nextPacket_ == count) return false;
  record = packets_[nextPacket_];
  // Taking the last waiting packet empties the vector and rewinds the index, so a drained queue
  // holds nothing.
  if (++nextPacket_ == count) {
    packets_.clear();
    nextPacket_ = 0;
  }
  return true;
}

size_t ScriptedCard::Waiting() {
  std::lock_guard<std::mutex> guard(mu_);
  return packets_.size() - nextPacket_;
}

void ScriptedCard::SetIrqCount(uint32_t count) {
  std::lock_guard<std::mutex> guard(mu_);
  irqCount_ = count;
}

uint32_t ScriptedCard::IrqCount() {
  std::lock_guard<std::mutex> guard(mu_);
  return irqCount_;
}

}  // namespace testsupport
