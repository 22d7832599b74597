// The running firmware: one field every 20 ms while a station is received, its packets in
// the slots in the card's bit order, the rest marked for the driver to drop.
#include "card/card_part.h"
#include "card/firmware_image.h"
#include "card_driver.h"
#include "pc/testing/virtual_machine.h"
#include "vornak_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using cardtest::CardDriver;

constexpr const char* kProfile = "[Card]\nIRQ=5\n[Air]\n559.25=builtin\n";

// What the driver's interrupt routine does with a slot: text lines and a frame position
// other than the empty slot's (both after reversal) are kept.
bool Accepted(const TVornakPacket& r) {
  const int line = cardwin::CardBitOrder(r.TVLineNum);
  return cardwin::CardBitOrder(r.FramePos) != cardwin::kEmptyFramePos &&
         line >= cardwin::kFirstTextLine && line <= cardwin::kLastTextLine;
}

struct Snapshot {
  int64_t when;
  std::vector<TVornakPacket> slots;
};

// Reads all 18 slots at each interrupt, as an interrupt routine would, and acknowledges.
struct Isr {
  explicit Isr(uint32_t base = 0xD0000) : base(base) {
    pc::Machine::Get().bus().SetInterruptController([this](int line) {
      pc::IsaBus& bus = pc::Machine::Get().bus();
      bus.Read8(this->base + cardwin::kIrqAckLow);
      bus.Read8(this->base + cardwin::kIrqAckHigh);
      Snapshot s{pc::Now(), std::vector<TVornakPacket>(cardwin::kSlotCount)};
      bus.Read(this->base + cardwin::kPacketSlots, reinterpret_cast<uint8_t*>(s.slots.data()),
               cardwin::kSlotCount * cardwin::kSlotSize);
      lines.push_back(line);
      seen.push_back(std::move(s));
    });
  }
  ~Isr() { pc::Machine::Get().bus().SetInterruptController(nullptr); }
  uint32_t base;
  std::vector<int> lines;
  std::vector<Snapshot> seen;
};

struct Running {
  explicit Running(const std::string& profile = kProfile) : vm(profile) {
    EXPECT_EQ(driver.Startup(card::MakeFirmwareImage()), 0);
  }
  pc::testing::VirtualMachine vm;
  CardDriver driver;
};

TEST(Slicer, FiftyInterruptsASecondOnFieldBoundariesOnItsOwnLine) {
  Running r;
  pc::Sleep(card::kStartDelay);
  Isr isr;
  pc::Sleep(1000000);
  ASSERT_EQ(isr.seen.size(), 50u);
  for (size_t i = 0; i < isr.seen.size(); ++i) {
    EXPECT_EQ(isr.lines[i], 5);
    EXPECT_EQ(isr.seen[i].when % 20000, 0);
    if (i) {
      EXPECT_EQ(isr.seen[i].when - isr.seen[i - 1].when, 20000);
    }
  }
  EXPECT_EQ(card::FindCard(1)->unacknowledged(), 0u);
}

// Line numbers 6 to 21 and frame positions in reversed bit order, and exactly the packets
// the air carries in that field (an independent receiver of the same station and seed gives
// the reference).
TEST(Slicer, SlotsHoldTheFieldsPacketsInTheCardsBitOrder) {
  Running r;
  Isr isr;
  pc::Sleep(200000);
  ASSERT_FALSE(isr.seen.empty());
  auto reference = air::Air::Build({{"559.25", "builtin", ""}}, {});
  ASSERT_TRUE(reference) << reference.error();
  for (const Snapshot& s : isr.seen) {
    const int64_t field = s.when / 20000;
    const auto expected = reference->Receive(559250, {s.when, pc::BootLocalMicros() + s.when});
    ASSERT_EQ(expected.packets.size(), 16u);
    for (int slot = 0; slot < cardwin::kSlotCount; ++slot) {
      const TVornakPacket& got = s.slots[slot];
      if (slot >= 16) {
        EXPECT_FALSE(Accepted(got)) << "slot " << slot;
        continue;
      }
      EXPECT_EQ(got.TVLineNum, cardwin::CardBitOrder(uint8_t(cardwin::kFirstTextLine + slot)));
      EXPECT_EQ(got.FramePos, cardwin::CardBitOrder(uint8_t(field & 1)));
      EXPECT_TRUE(Accepted(got));
      EXPECT_EQ(std::memcmp(got.TTXPacket, expected.packets[slot].bytes.data(), 42), 0)
          << "field " << field << " slot " << slot;
    }
  }
}

// No station at the tuned frequency: no interrupts until one is tuned again.
TEST(Slicer, NoSignalNoInterrupts) {
  Running r;
  Isr isr;
  r.driver.SetTuner(559250 + 300);
  pc::Sleep(1000000);
  EXPECT_TRUE(isr.seen.empty());
  r.driver.SetTuner(559250 + 250);  // the edge of the capture range still gives video
  pc::Sleep(1000000);
  EXPECT_EQ(isr.seen.size(), 50u);
}

std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A recording named as a Windows profile would name it, relative to the profile's folder;
// played once, every packet arrives and then the interrupts stop.
TEST(Slicer, OncePlayedRecordingGoesQuietAtItsEnd) {
  pc::testing::VirtualMachine vm(
      "[Card]\n[Air]\n559.25=t42once:recordings\\arte.t42\n",
      {{"recordings/arte.t42", FileContents(CARD_TEST_DATA "/arte-tnt-dvbt-teletext.t42")}});
  CardDriver driver;
  ASSERT_EQ(driver.Startup(card::MakeFirmwareImage()), 0);
  Isr isr;
  pc::Sleep(10000000);
  EXPECT_EQ(isr.seen.size(), 401u);  // 6412 packets, 16 a field
  int kept = 0;
  for (const auto& s : isr.seen)
    for (const auto& slot : s.slots) kept += Accepted(slot);
  EXPECT_EQ(kept, 6412);
}

}  // namespace
