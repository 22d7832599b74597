// The virtual device that serves one Vornak card on the 95 family: card memory through the
// ISA bus, a packet buffer of its own filled at each of the card's interrupts, the
// interrupt count, and which client holds the channel. Each open handle is a client.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "pc/devices.h"
#include "pc/isa_bus.h"
#include "vornak_packet.h"

namespace win95 {

class VornakVxd {
 public:
  static constexpr size_t kBufferRecords = 1000;

  // Serves `card`, or nothing (reads give 0xFF, as from an empty bus) when no card of the
  // channel is installed.
  VornakVxd(int channel, std::optional<pc::IsaCardPlace> card);

  int channel() const { return channel_; }
  // The card's interrupt line, or -1 without a card.
  int irq() const { return card_ ? card_->irq : -1; }

  // The interrupt routine: acknowledge, take the packets of the slots, count.
  void Interrupt();

  uint8_t ReadCard(uint16_t offset);
  void WriteCard(uint16_t offset, uint8_t value);
  uint32_t IrqCount();
  // The oldest buffered packet, if any.
  std::optional<TVornakPacket> TakePacket();

  // The channel's holder: at most one client at a time.
  bool HeldByOther(const void* client);
  void Claim(const void* client);
  void Release(const void* client);

 private:
  const int channel_;
  const std::optional<pc::IsaCardPlace> card_;
  std::mutex mu_;  // guards what follows; the interrupt routine and clients share it
  std::deque<TVornakPacket> buffer_;
  uint32_t irqCount_ = 0;
  uint64_t dropped_ = 0;  // packets lost to a full buffer
  const void* holder_ = nullptr;
};

// One open handle of the device: answers the functions of vxd_requests.h with 100-byte
// blocks. Closing it gives the channel back if it held it.
class VxdClient : public pc::Device {
 public:
  explicit VxdClient(std::shared_ptr<VornakVxd> vxd) : vxd_(std::move(vxd)) {}
  uint32_t Control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                   uint32_t* done) override;
  void Close() override { vxd_->Release(this); }

 private:
  std::shared_ptr<VornakVxd> vxd_;
};

}  // namespace win95
