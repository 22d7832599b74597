// Drives a card through the bus by the protocol of its window: reset pulse, tuner probe,
// card test, download in blocks with a handshake, tuner commands. On the virtual clock
// the waits cost nothing.
#pragma once

#include "card/tuner.h"
#include "card_window.h"
#include "pc/clock.h"
#include "pc/machine.h"

#include <cstdint>
#include <vector>

namespace cardtest {

class CardDriver {
 public:
  explicit CardDriver(uint32_t base = 0xD0000) : base_(base) {}

  uint8_t Read(uint32_t offset) { return pc::Machine::Get().bus().Read8(base_ + offset); }
  void Write(uint32_t offset, uint8_t value) {
    pc::Machine::Get().bus().Write8(base_ + offset, value);
  }

  // 0 started, 3 no card, 5 a block not taken. `image` stands for the file's bytes; its
  // length need not be a multiple of 3 (a short last group stops the download, as a
  // failed read of the file does).
  int Startup(const std::vector<uint8_t>& image) {
    Write(cardwin::kReset, cardwin::kResetHold);
    pc::Sleep(1000000);
    Write(cardwin::kReset, cardwin::kResetRelease);
    pc::Sleep(1000000);
    tunerPresent = cardwin::CardBitOrder(Read(cardwin::kTunerId)) == cardwin::kTunerFittedId;
    if (Read(cardwin::kLoaderMailbox) != cardwin::kLoaderReady) return 3;
    int code = 0;
    size_t at = 0;
    while (at < image.size() && code == 0) {
      int groups = 0;
      uint32_t next = cardwin::kFirmwareBlock;
      for (;;) {
        if (image.size() - at < 3) {
          // The file ends inside a group: its first byte was written before the read failed.
          Write(next, image[at]);
          return 4;
        }
        for (int i = 0; i < 3; ++i) Write(next++, image[at++]);
        ++groups;
        if (groups == cardwin::kMaxGroupsPerBlock || at == image.size()) break;
      }
      Write(cardwin::kLoaderMailbox, cardwin::CardBitOrder(uint8_t(groups)));
      blocks.push_back(groups);
      code = 5;
      for (int poll = 0; poll < 10; ++poll) {
        pc::Sleep(200000);
        if (Read(cardwin::kLoaderMailbox) == 0) {
          code = 0;
          break;
        }
      }
    }
    Write(cardwin::kLoaderMailbox, cardwin::kEndOfDownload);
    return code;
  }

  // The four command bytes and the flag: the nearest divider and, unless another is
  // given, the band byte of its band.
  void SetTuner(int32_t kHz, int bandOverride = -1) {
    const int divider = card::DividerOfKHz(kHz);
    const int band = bandOverride >= 0 ? bandOverride : cardwin::BandOfDivider(divider);
    Write(cardwin::kTunerDividerHigh, uint8_t(divider >> 8));
    Write(cardwin::kTunerDividerLow, uint8_t(divider));
    Write(cardwin::kTunerControl, cardwin::kTunerControlValue);
    Write(cardwin::kTunerBand, uint8_t(band));
    Write(cardwin::kTunerCommand, cardwin::kTunerGo);
  }

  bool tunerPresent = false;
  std::vector<int> blocks;  // group counts handed over

 private:
  uint32_t base_;
};

// Counts the interrupts of each line.
struct IrqCounter {
  IrqCounter() {
    pc::Machine::Get().bus().SetInterruptController([this](int line) { ++counts[line]; });
  }
  ~IrqCounter() { pc::Machine::Get().bus().SetInterruptController(nullptr); }
  int counts[16] = {};
};

}  // namespace cardtest
