#include "card/card.h"

#include "card/firmware_image.h"
#include "card/slots.h"
#include "card_window.h"
#include "pc/clock.h"
#include "pc/stand_in_guard.h"
#include "pc/trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace card {
namespace {

static_assert(cardwin::kIrqAckHigh == cardwin::kIrqAckLow + 1, "a read of either acknowledges");

constexpr uint8_t kNoTuner = cardwin::kTunerFittedId;  // anything but kTunerFitted says no tuner

// Copies a run of the window. A driver reads a packet record (52 bytes) at a time: such a
// run goes in two overlapping wide moves, where a copy of any length may start a slow loop.
void CopyRun(uint8_t* out, const uint8_t* in, uint32_t count) {
  if (count >= 32 && count <= 64) {
    std::memcpy(out, in, 32);
    std::memcpy(out + count - 32, in + count - 32, 32);
    return;
  }
  std::memcpy(out, in, count);
}

}  // namespace

Card::Card(const Settings& settings, air::Air air)
    : settings_(settings), air_(std::move(air)), tuner_(settings.powerOnKHz) {
  ReleaseFromReset();
}

uint8_t Card::Read(uint32_t offset) {
  const pc::StandInGuard guard(mu_);
  AdvanceLoaderToNow();
  offset &= cardwin::kSize - 1;
  if (offset == cardwin::kIrqAckLow || offset == cardwin::kIrqAckHigh) unacknowledged_ = 0;
  return memory_[offset];
}

void Card::Write(uint32_t offset, uint8_t value) {
  const pc::StandInGuard guard(mu_);
  WriteLocked(offset & (cardwin::kSize - 1), value, pc::Now());
}

void Card::ReadBlock(uint32_t offset, uint8_t* out, uint32_t count) {
  const pc::StandInGuard guard(mu_);
  AdvanceLoaderToNow();
  // In runs up to the end of the window, which the address wraps around.
  while (count > 0) {
    const uint32_t at = offset & (cardwin::kSize - 1);
    const uint32_t run = std::min(count, cardwin::kSize - at);
    CopyRun(out, &memory_[at], run);
    if (at + run > cardwin::kIrqAckLow && at <= cardwin::kIrqAckHigh) unacknowledged_ = 0;
    out += run;
    offset += run;
    count -= run;
  }
}

void Card::WriteBlock(uint32_t offset, const uint8_t* in, uint32_t count) {
  const pc::StandInGuard guard(mu_);
  const int64_t now = pc::Now();
  for (uint32_t i = 0; i < count; ++i) WriteLocked((offset + i) & (cardwin::kSize - 1), in[i], now);
}

void Card::BadAccess(const char* what, uint32_t offset, uint8_t value) const {
  pc::Trace("card", "%s: %s: 0x%02X at 0x%03X", settings_.name.c_str(), what, value, offset);
}

void Card::WriteLocked(uint32_t offset, uint8_t value, int64_t now) {
  AdvanceLoader(now);
  if (phase_ == Phase::Running && offset >= cardwin::kPacketSlots &&
      offset <= cardwin::kPacketSlotsLast)
    BadAccess("a write into the packet slots while the firmware runs", offset, value);
  if (offset == cardwin::kIrqAckLow || offset == cardwin::kIrqAckHigh)
    BadAccess("a write to an acknowledge byte, which only reading acknowledges", offset, value);
  memory_[offset] = value;
  if (offset == cardwin::kReset) {
    if (value == cardwin::kResetHold) {
      phase_ = Phase::Reset;
      pending_ = Pending::None;
    } else if (value == cardwin::kResetRelease && phase_ == Phase::Reset) {
      ReleaseFromReset();
    }
  } else if (offset == cardwin::kLoaderMailbox && phase_ == Phase::Loader) {
    if (value == cardwin::kEndOfDownload) {
      pending_ = Pending::End;
      pendingDue_ = now + kStartDelay;
    } else if (value != cardwin::kBlockTaken) {
      pending_ = Pending::Block;
      pendingGroups_ = cardwin::CardBitOrder(value);
      pendingDue_ = now + settings_.blockDelay;
    }
  } else if (offset == cardwin::kTunerCommand && value == cardwin::kTunerGo &&
             phase_ == Phase::Running) {
    TunerCommand();
  }
}

void Card::ReleaseFromReset() {
  phase_ = Phase::Loader;
  pending_ = Pending::None;
  image_.clear();
  imageBroken_ = false;
  memory_[cardwin::kLoaderMailbox] = cardwin::kLoaderReady;
  // The id byte lies in the block area, so a card without a tuner must say so too.
  memory_[cardwin::kTunerId] = settings_.tunerFitted ? cardwin::kTunerFitted : kNoTuner;
}

void Card::AdvanceLoaderToNow() {
  // Reads are most of what a card sees, and they only need the time while the loader
  // has work pending.
  if (phase_ == Phase::Loader && pending_ != Pending::None) AdvanceLoader(pc::Now());
}

void Card::AdvanceLoader(int64_t now) {
  if (phase_ != Phase::Loader || pending_ == Pending::None || now < pendingDue_) return;
  const Pending done = pending_;
  pending_ = Pending::None;
  if (done == Pending::Block)
    TakeBlock();
  else
    FinishDownload();
}

void Card::TakeBlock() {
  if (pendingGroups_ < 1 || pendingGroups_ > cardwin::kMaxGroupsPerBlock) {
    BadAccess("a block count the loader cannot take (the image is lost)", cardwin::kLoaderMailbox,
              cardwin::CardBitOrder(uint8_t(pendingGroups_)));
    imageBroken_ = true;  // not a count the library sends: the image cannot be trusted
  } else if (image_.size() + cardwin::kGroupBytes * pendingGroups_ > kLoaderMemory) {
    // More than the loader holds: it takes no further block, the download stalls, and the
    // user learns why once.
    if (!saidRejected_)
      std::fprintf(stderr,
                   "card at %X: firmware image rejected: longer than the %zu bytes the loader "
                   "holds\n",
                   settings_.base, kLoaderMemory);
    saidRejected_ = true;
    phase_ = Phase::Silent;
    return;
  } else {
    const auto* block = &memory_[cardwin::kFirmwareBlock];
    image_.insert(image_.end(), block, block + cardwin::kGroupBytes * pendingGroups_);
  }
  memory_[cardwin::kLoaderMailbox] = cardwin::kBlockTaken;
}

void Card::FinishDownload() {
  const std::string wrong =
      imageBroken_ ? "a block count the loader cannot take" : CheckFirmwareImage(image_);
  if (!wrong.empty()) {
    phase_ = Phase::Silent;
    // The loader stays silent to the program; the user learns why once.
    if (!saidRejected_)
      std::fprintf(stderr, "card at %X: firmware image rejected: %s\n", settings_.base,
                   wrong.c_str());
    saidRejected_ = true;
    return;
  }
  phase_ = Phase::Running;
  ClearSlots(memory_);
  nextField_ = -1;  // from the next field boundary on
  // A command left before the firmware ran is carried out now.
  if (memory_[cardwin::kTunerCommand] == cardwin::kTunerGo) TunerCommand();
}

void Card::TunerCommand() {
  memory_[cardwin::kTunerCommand] = 0;
  if (!settings_.tunerFitted) return;
  const int divider = memory_[cardwin::kTunerDividerHigh] << 8 | memory_[cardwin::kTunerDividerLow];
  tuner_.Command(divider, memory_[cardwin::kTunerBand]);
}

bool Card::Advance(int64_t now) {
  const pc::StandInGuard guard(mu_);
  AdvanceLoader(now);
  if (phase_ != Phase::Running) return false;
  const int64_t field = now / air::kFieldMicros;
  if (nextField_ < 0) nextField_ = field + (now % air::kFieldMicros != 0);
  if (field < nextField_) return false;
  // A controller that fell behind (real mode) slices the present field, not the missed ones.
  nextField_ = field + 1;
  return SliceField(field);
}

int64_t Card::NextEvent(int64_t now, int64_t idleTick) const {
  const pc::StandInGuard guard(mu_);
  int64_t next = now + idleTick;
  if (phase_ == Phase::Loader && pending_ != Pending::None) next = std::min(next, pendingDue_);
  if (phase_ == Phase::Running) {
    const int64_t field = nextField_ < 0 ? now / air::kFieldMicros + 1 : nextField_;
    next = std::min(next, std::max(now, field * air::kFieldMicros));
  }
  return next;
}

bool Card::SliceField(int64_t field) {
  const std::optional<int64_t> tuned = tuner_.kHz();
  if (!tuned) return false;
  const air::FieldTime t{field * air::kFieldMicros,
                         settings_.bootLocalMicros + field * air::kFieldMicros};
  air_.Receive(*tuned, t, received_);
  if (!received_.video) return false;
  WriteSlots(memory_, received_.packets, field);
  ++unacknowledged_;
  return true;
}

Card::Phase Card::phase() const {
  const pc::StandInGuard guard(mu_);
  return phase_;
}

std::optional<int64_t> Card::TunedKHz() const {
  const pc::StandInGuard guard(mu_);
  return tuner_.kHz();
}

uint64_t Card::unacknowledged() const {
  const pc::StandInGuard guard(mu_);
  return unacknowledged_;
}

}  // namespace card
