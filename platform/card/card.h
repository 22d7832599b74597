// The emulated Vornak card: a 4 KB window on the ISA bus, a microcontroller with a loader
// in ROM, a tuner and a data slicer, and one interrupt line.
//
// State changes only through bus accesses and the passing of emulated time:
//   - 0x000: 0xFF holds the controller in reset, 0x00 releases it; the loader then answers
//     with 0x2E at 0xC00 and 0x50 at 0xC3B when a tuner is fitted (0x0A when not).
//   - 0xC00: a block count (bit-reversed) hands over the groups at 0xC01; the loader takes
//     them a block delay later (30 ms unless the profile says otherwise) and writes 0 there. 0xFF
//     ends the download; an intact image starts the firmware kStartDelay later, anything else
//     leaves the card silent.
//   - 0xFFC: 1 hands the tuner the command at 0xFF8 to 0xFFB (the firmware passes it on).
//   - 0xFFE, 0xFFF: reading acknowledges the interrupt.
// The firmware slices one field every 20 ms: while a station is received it writes the
// field's packets into the slots and raises the interrupt.
//
// Accesses a card would not expect (a write into the packet slots while the firmware runs,
// to the acknowledge bytes, a block count the loader cannot take) are survived and, when
// VORNAK_TRACE names the card, reported on stderr.
#pragma once

#include "air/air.h"
#include "card/tuner.h"
#include "pc/isa_bus.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace card {

inline constexpr int64_t kBlockDelay = 30000;  // microseconds from handover to taken (default)
inline constexpr int64_t kStartDelay = 50000;  // from the end mark to the firmware running
inline constexpr int64_t kIdleTick = 10000;    // how often an idle controller looks around

class Card : public pc::IsaWindow {
 public:
  enum class Phase { Reset, Loader, Running, Silent };

  struct Settings {
    bool tunerFitted = true;
    std::optional<int64_t> powerOnKHz;  // where the tuner stands at power-on
    int64_t bootLocalMicros = 0;        // local time of emulated time 0, for the headers
    int64_t blockDelay = kBlockDelay;   // a slow loader makes the library wait longer
    std::string name = "card";          // in what tracing says of it ("card 2")
    uint32_t base = 0;                  // where it sits on the bus, for what it says
  };

  // At power-on the loader runs, as after a release from reset.
  Card(const Settings& settings, air::Air air);

  uint8_t Read(uint32_t offset) override;
  void Write(uint32_t offset, uint8_t value) override;
  void ReadBlock(uint32_t offset, uint8_t* out, uint32_t count) override;
  void WriteBlock(uint32_t offset, const uint8_t* in, uint32_t count) override;

  // Does what is due at `now` (emulated microseconds): loader work and, once the firmware
  // runs, the field that begins at or before `now`. True when that field raised the
  // interrupt: the caller raises the line (never under the card's lock).
  bool Advance(int64_t now);
  // When Advance next has something to do, looking around at least every `idleTick`.
  int64_t NextEvent(int64_t now, int64_t idleTick = kIdleTick) const;

  Phase phase() const;
  std::optional<int64_t> TunedKHz() const;
  uint64_t unacknowledged() const;  // interrupts raised and not yet acknowledged

 private:
  // Everything below requires mu_.
  void AdvanceLoader(int64_t now);
  void AdvanceLoaderToNow();
  void WriteLocked(uint32_t offset, uint8_t value, int64_t now);
  void ReleaseFromReset();
  void TakeBlock();
  void FinishDownload();
  void TunerCommand();
  bool SliceField(int64_t field);
  void BadAccess(const char* what, uint32_t offset, uint8_t value) const;

  mutable std::mutex mu_;  // through pc::StandInGuard
  std::array<uint8_t, 0x1000> memory_{};
  Settings settings_;
  air::Air air_;
  air::Field received_;  // the field being sliced, its storage kept from field to field
  Tuner tuner_;
  Phase phase_ = Phase::Reset;

  enum class Pending { None, Block, End };
  Pending pending_ = Pending::None;
  int pendingGroups_ = 0;
  int64_t pendingDue_ = 0;
  // The loader's memory for the image it is sent: a real image takes a few kilobytes.
  static constexpr size_t kLoaderMemory = 64 * 1024;
  std::vector<uint8_t> image_;
  bool imageBroken_ = false;
  bool saidRejected_ = false;

  int64_t nextField_ = 0;  // index of the next field to slice
  uint64_t unacknowledged_ = 0;
};

}  // namespace card
