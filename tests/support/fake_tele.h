// A scripted stand-in for the tele driver's device "\\.\TELE" in front of a ScriptedCard,
// for tests of the library and of what lies above it. Card memory requests reach the card
// one byte at a time, so its loader answers the library's start-up as the script says
// (by default a card with a tuner whose loader takes every block at once); reads hand out
// the packets queued on the card one 52-byte record at a time, the information request
// reports the card's interrupt count, and the card notes every tuning.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "card_window.h"
#include "pc/devices.h"
#include "scripted_card.h"
#include "vornak.h"

namespace testsupport {

class FakeTele : public pc::Device {
 public:
  // In front of `card`, or of a card of its own.
  explicit FakeTele(std::shared_ptr<ScriptedCard> card = std::make_shared<ScriptedCard>())
      : card_(std::move(card)) {}

  // Installs a new fake as the running machine's "\\.\TELE" (the only device there is).
  static std::shared_ptr<FakeTele> Install(
      std::shared_ptr<ScriptedCard> card = std::make_shared<ScriptedCard>());

  ScriptedCard& card() { return *card_; }

  // Queues a packet as the card sends it: the magazine and row of `packet` are written
  // Hamming-coded into the two address bytes.
  void Queue(const DecodedPacket& packet);
  // Queues a packet whose two address bytes are given as received.
  void QueueRaw(uint8_t address0, uint8_t address1, const uint8_t (&data)[40]);
  // The card's record of such a packet, and many of them queued at once. Inline, as a
  // benchmark makes one for every packet it queues.
  static TVornakPacket RawRecord(uint8_t address0, uint8_t address1, const uint8_t* data) {
    TVornakPacket record{};
    record.TVLineNum = kLine10;
    record.TTXPacket[0] = address0;
    record.TTXPacket[1] = address1;
    std::memcpy(record.TTXPacket + 2, data, 40);
    return record;
  }
  void QueueRecords(const std::vector<TVornakPacket>& records) { card_->QueuePackets(records); }
  size_t Waiting() { return card_->Waiting(); }
  void SetIrqCount(uint32_t count) { card_->SetIrqCount(count); }
  // The tuner dividers sent so far, in order.
  std::vector<int> Tunings() { return card_->Tunings(); }

  // Requests so far (reads included), whether the handle was closed, and a failure of
  // the information request to script.
  int requests() const { return requests_; }
  bool closed() const { return closed_; }
  bool failInfo = false;

  uint32_t Read(void* buffer, uint32_t size, uint32_t* done) override;
  uint32_t Control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                   uint32_t* done) override;
  void Close() override { closed_ = true; }

 private:
  // Counts a request, told whether the machine's threads truly run at once.
  void CountRequest(bool threadsRunAtOnce);

  static constexpr uint8_t kLine10 = cardwin::CardBitOrder(10);

  std::shared_ptr<ScriptedCard> card_;
  std::atomic<int> requests_{0};
  std::atomic<bool> closed_{false};
};

}  // namespace testsupport
