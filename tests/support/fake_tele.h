// A scripted stand-in for the tele driver's device "\\.\TELE", for tests of what lies
// above the receiver library. It answers the library's card start-up (a card with a
// tuner whose loader takes every block at once), hands out the packets queued on it one
// per 52-byte read, reports a settable interrupt count and records every tuning.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <vornak.h>

#include "win32/device.h"

namespace testsupport {

class FakeTele : public win32::Device {
 public:
  // Installs a new fake as the running machine's "\\.\TELE".
  static std::shared_ptr<FakeTele> Install();

  // Queues a packet as the card sends it: the magazine and row of `packet` are written
  // Hamming-coded into the two address bytes.
  void Queue(const DecodedPacket& packet);
  // Queues a packet whose two address bytes are given as received.
  void QueueRaw(uint8_t address0, uint8_t address1, const uint8_t (&data)[40]);
  size_t Waiting() const;

  void SetIrqCount(uint32_t count);
  // The tuner dividers sent so far, in order.
  std::vector<int> Tunings() const;

  DWORD Read(void* buffer, DWORD size, DWORD* done) override;
  DWORD Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                DWORD* done) override;

 private:
  void WriteByte(uint32_t address, uint8_t value);

  mutable std::mutex mu_;  // the test's thread queues while the capture thread reads
  std::deque<TVornakPacket> packets_;
  uint8_t memory_[0x1000] = {};
  uint32_t irqCount_ = 0;
  std::vector<int> tunings_;
};

}  // namespace testsupport
