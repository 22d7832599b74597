// The Vornak card's 4 KB shared-memory window: one map of named addresses, shared by
// the receiver library, the NT driver and the emulated card.
//
// The loader mailbox and the firmware block share their addresses with the packet
// slots: the loader uses them before the firmware runs, the firmware afterwards.
#pragma once

#include <cstdint>

namespace cardwin {

inline constexpr uint32_t kSize = 0x1000;  // window length; addresses 0x000 to 0xFFF

// Reset line of the card's microcontroller.
inline constexpr uint16_t kReset = 0x000;
inline constexpr uint8_t kResetHold = 0xFF;     // holds the controller in reset
inline constexpr uint8_t kResetRelease = 0x00;  // lets it run

// Loader mailbox: reads kLoaderReady after a reset when a card is present; the library
// writes a block's group count (bit-reversed) to hand a block over, the card writes
// kBlockTaken once it has it, and the library ends the download with kEndOfDownload.
inline constexpr uint16_t kLoaderMailbox = 0xC00;
inline constexpr uint8_t kLoaderReady = 0x2E;  // "."
inline constexpr uint8_t kBlockTaken = 0x00;
inline constexpr uint8_t kEndOfDownload = 0xFF;

// One firmware block: up to 200 groups of 3 bytes, group k at 0xC01 + 3k.
inline constexpr uint16_t kFirmwareBlock = 0xC01;
inline constexpr uint16_t kFirmwareBlockLast = 0xE58;
inline constexpr int kGroupBytes = 3;
inline constexpr int kMaxGroupsPerBlock = 200;

// Tuner identification, written by the loader after a reset: kTunerFitted (in the
// card's bit order; 0x0A once reversed) when the card carries a tuner.
inline constexpr uint16_t kTunerId = 0xC3B;
inline constexpr uint8_t kTunerFitted = 0x50;

// Packet slots written by the running firmware: 18 records of 52 bytes.
inline constexpr uint16_t kPacketSlots = 0xC00;
inline constexpr int kSlotCount = 18;
inline constexpr int kSlotSize = 52;
inline constexpr uint16_t kPacketSlotsLast = 0xFA7;

// Tuner mailbox.
inline constexpr uint16_t kTunerDividerHigh = 0xFF8;
inline constexpr uint16_t kTunerDividerLow = 0xFF9;
inline constexpr uint16_t kTunerControl = 0xFFA;
inline constexpr uint8_t kTunerControlValue = 0x88;
inline constexpr uint16_t kTunerBand = 0xFFB;
inline constexpr uint16_t kTunerCommand = 0xFFC;
inline constexpr uint8_t kTunerGo = 1;

// Reading these two bytes acknowledges the card's interrupt.
inline constexpr uint16_t kIrqAckLow = 0xFFE;
inline constexpr uint16_t kIrqAckHigh = 0xFFF;

constexpr uint16_t SlotAddress(int slot) { return uint16_t(kPacketSlots + kSlotSize * slot); }

static_assert(kFirmwareBlock + kGroupBytes * kMaxGroupsPerBlock - 1 == kFirmwareBlockLast);
static_assert(SlotAddress(kSlotCount) - 1 == kPacketSlotsLast);
static_assert(kPacketSlotsLast < kTunerDividerHigh);

}  // namespace cardwin
