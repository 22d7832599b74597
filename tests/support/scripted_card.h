// A card window whose behaviour a test scripts, for tests of what drives the card: the
// driver, the library, the virtual device, the programs. It keeps what is written, answers
// a reset the way the card's loader does (the ready mark in the mailbox, the tuner
// identification), takes a firmware block on the mailbox read the script says, notes
// every write, acknowledgement and tuner command, and holds packets for fake devices to
// hand out as if the card had sliced them. Map it on the bus, or put a fake device in
// front of it.
//
// The script (the public fields) is set while nothing runs on the card; everything else
// may be called from any thread, except TakePacket (see there).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "card_window.h"
#include "pc/isa_bus.h"
#include "vornak_packet.h"

namespace testsupport {

class ScriptedCard : public pc::IsaWindow {
 public:
  struct Written {
    uint16_t address;
    uint8_t value;
    int64_t when;  // emulated microseconds
  };

  // The script.
  bool present = true;  // an absent card reads 0xFF everywhere and keeps nothing
  uint8_t loaderAnswer = cardwin::kLoaderReady;  // left in the mailbox by a release
  uint8_t tunerId = cardwin::kTunerFitted;       // left in the identification byte
  int answerOnPoll = 1;  // the mailbox reads "taken" on this read after a handover; 0: never
  bool noting = true;    // false: notes nothing of what is done (long runs: fuzzing)

  ScriptedCard() { ClearSlots(); }
  // Back to how it was made: the default script, a fresh window, nothing noted.
  void Reset();

  uint8_t Read(uint32_t offset) override;
  void Write(uint32_t offset, uint8_t value) override;
  void ReadBlock(uint32_t offset, uint8_t* out, uint32_t count) override;
  void WriteBlock(uint32_t offset, const uint8_t* in, uint32_t count) override;

  // The window's bytes without the card noticing.
  uint8_t Peek(uint32_t offset);
  void Poke(uint32_t offset, uint8_t value);
  // Every slot marked empty.
  void ClearSlots();
  // A slot whose line and frame bytes are given as the card writes them and whose bytes 2
  // to 51 all carry `tag`, so that a torn or misplaced record shows.
  void SetSlot(int slot, uint8_t line_raw, uint8_t frame_raw, uint8_t tag);
  void SetRecord(int slot, const TVornakPacket& record);

  // What was done to the card.
  std::vector<Written> Writes();
  std::vector<uint8_t> WritesTo(uint16_t address);  // the values, in order
  std::vector<Written> WritesIn(uint16_t first, uint16_t last);
  void ClearWrites();
  std::vector<uint8_t> Resets();               // values written to the reset byte
  std::vector<std::vector<uint8_t>> Blocks();  // each firmware block as handed over
  std::vector<int> Tunings();                  // tuner dividers commanded
  int Acks();                                  // reads of the acknowledge bytes

  // Packets the card delivers to a fake device in front of it, and its interrupt count.
  void QueuePacket(const TVornakPacket& record);
  void QueuePackets(const std::vector<TVornakPacket>& records);
  // Moves the oldest packet waiting into `record`; false when none waits. For the devices
  // in front of the card, which call it on the machine's threads for every packet, with
  // what pc::ThreadsRunAtOnce() told them for the request: the lock is taken only when
  // those threads truly run at once, since on the virtual clock they take turns.
  bool TakePacket(TVornakPacket& record, bool threadsRunAtOnce);
  size_t Waiting();
  void SetIrqCount(uint32_t count);
  uint32_t IrqCount();

 protected:
  std::mutex mu_;

 private:
  // All of these require mu_ (TakePacketLocked: or the machine's threads taking turns).
  uint8_t ReadLocked(uint32_t offset);
  void WriteLocked(uint32_t offset, uint8_t value);
  void DropTakenLocked();
  bool TakePacketLocked(TVornakPacket& record);

  std::array<uint8_t, cardwin::kSize> memory_{};
  bool released_ = false;  // out of reset since the last reset pulse
  int pollsLeft_ = 0;      // reads of the mailbox until the pending block counts as taken
  std::vector<Written> writes_;
  std::vector<uint8_t> resets_;
  std::vector<std::vector<uint8_t>> blocks_;
  std::vector<int> tunings_;
  int acks_ = 0;
  // The packets from nextPacket_ on wait; those before it were taken. The vector is
  // emptied when the last one is taken, so a queue that is refilled keeps its block.
  std::vector<TVornakPacket> packets_;
  size_t nextPacket_ = 0;
  uint32_t irqCount_ = 0;
};

}  // namespace testsupport
