// The Vornak card as the PC sees it: its 4 KB shared-memory window, one map of named
// addresses, with what the card writes there and how it takes tuner commands. Shared by
// the receiver library, the NT driver, the virtual device and the emulated card.
//
// The loader mailbox and the firmware block share their addresses with the packet
// slots: the loader uses them before the firmware runs, the firmware afterwards.
#pragma once

#include <cstdint>

#include "vornak_packet.h"

namespace cardwin {

inline constexpr uint32_t kSize = 0x1000;  // window length; addresses 0x000 to 0xFFF

// The card writes some bytes (line numbers, frame positions, block counts, the tuner
// identification) with their bit order reversed: bit 0 swapped with bit 7, bit 1 with
// bit 6, and so on. Reversing twice gives the byte back.
constexpr uint8_t CardBitOrder(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= uint8_t(0x80u >> i);
  return r;
}

// Reset line of the card's microcontroller.
inline constexpr uint16_t kReset = 0x000;
inline constexpr uint8_t kResetHold = 0xFF;     // holds the controller in reset
inline constexpr uint8_t kResetRelease = 0x00;  // lets it run

// Loader mailbox: reads kLoaderReady after a reset when a card is present; the library
// writes a block's group count (in the card's bit order) to hand a block over, the card
// writes kBlockTaken once it has it, and the library ends the download with kEndOfDownload.
inline constexpr uint16_t kLoaderMailbox = 0xC00;
inline constexpr uint8_t kLoaderReady = 0x2E;  // "."
inline constexpr uint8_t kBlockTaken = 0x00;
inline constexpr uint8_t kEndOfDownload = 0xFF;

// One firmware block: up to 200 groups of 3 bytes, group k at 0xC01 + 3k.
inline constexpr uint16_t kFirmwareBlock = 0xC01;
inline constexpr uint16_t kFirmwareBlockLast = 0xE58;
inline constexpr int kGroupBytes = 3;
inline constexpr int kMaxGroupsPerBlock = 200;

// Tuner identification, written by the loader after a reset: kTunerFitted when the card
// carries a tuner, which reads kTunerFittedId once put the usual way round.
inline constexpr uint16_t kTunerId = 0xC3B;
inline constexpr uint8_t kTunerFittedId = 0x0A;
inline constexpr uint8_t kTunerFitted = CardBitOrder(kTunerFittedId);  // 0x50

// Packet slots written by the running firmware: 18 records of 52 bytes (TVornakPacket).
inline constexpr uint16_t kPacketSlots = 0xC00;
inline constexpr int kSlotCount = 18;
inline constexpr int kSlotSize = 52;
inline constexpr uint16_t kPacketSlotsLast = 0xFA7;

// Teletext travels on TV lines 6 to 21. A slot that carries nothing holds line 0 and
// frame position 15 (both in the card's bit order); readers drop it, and any slot whose
// line lies outside the text lines.
inline constexpr int kFirstTextLine = 6;
inline constexpr int kLastTextLine = 21;
inline constexpr uint8_t kEmptyLine = 0;
inline constexpr uint8_t kEmptyFramePos = 15;

// Tuner mailbox: the oscillator divider (high byte first), a control byte, the band byte,
// then kTunerGo in the command byte; the firmware clears the command byte when it has
// passed the command on.
inline constexpr uint16_t kTunerDividerHigh = 0xFF8;
inline constexpr uint16_t kTunerDividerLow = 0xFF9;
inline constexpr uint16_t kTunerControl = 0xFFA;
inline constexpr uint8_t kTunerControlValue = 0x88;
inline constexpr uint16_t kTunerBand = 0xFFB;
inline constexpr uint16_t kTunerCommand = 0xFFC;
inline constexpr uint8_t kTunerGo = 1;

// The divider counts the oscillator, which runs at the wanted frequency plus the
// intermediate frequency, in steps of 50 kHz. The band byte must name the divider's band,
// or the tuner is left untuned.
inline constexpr int64_t kIntermediateKHz = 38900;
inline constexpr int64_t kDividerStepKHz = 50;
inline constexpr int kLowVhfLastDivider = 4177;   // below 170 MHz
inline constexpr int kHighVhfLastDivider = 9778;  // up to 450 MHz
inline constexpr uint8_t kBandLowVhf = 0xA0;
inline constexpr uint8_t kBandHighVhf = 0x90;
inline constexpr uint8_t kBandUhf = 0x30;

constexpr uint8_t BandOfDivider(int divider) {
  return divider <= kLowVhfLastDivider    ? kBandLowVhf
         : divider <= kHighVhfLastDivider ? kBandHighVhf
                                          : kBandUhf;
}

// Reading these two bytes acknowledges the card's interrupt.
inline constexpr uint16_t kIrqAckLow = 0xFFE;
inline constexpr uint16_t kIrqAckHigh = 0xFFF;

constexpr uint16_t SlotAddress(int slot) {
  return uint16_t(kPacketSlots + kSlotSize * slot);
}

static_assert(sizeof(TVornakPacket) == kSlotSize);
static_assert(kFirmwareBlock + kGroupBytes * kMaxGroupsPerBlock - 1 == kFirmwareBlockLast);
static_assert(SlotAddress(kSlotCount) - 1 == kPacketSlotsLast);
static_assert(kPacketSlotsLast < kTunerDividerHigh);
static_assert(CardBitOrder(0x01) == 0x80 && CardBitOrder(CardBitOrder(0x6B)) == 0x6B);

}  // namespace cardwin
