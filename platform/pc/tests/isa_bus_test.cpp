// The ISA bus: windows answer inside their range, nothing answers outside (0xFF), and
// raised lines reach the interrupt controller.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "pc/isa_bus.h"

namespace {

struct Ram : pc::IsaWindow {
  std::array<uint8_t, 4096> bytes{};
  uint8_t Read(uint32_t offset) override { return bytes.at(offset); }
  void Write(uint32_t offset, uint8_t value) override { bytes.at(offset) = value; }
};

TEST(IsaBus, WindowsAnswerInsideTheirRangeAndNothingAnswersOutside) {
  pc::IsaBus bus;
  Ram card;
  bus.Map(0xD0000, 4096, &card);
  bus.Write8(0xD0FFE, 0x5A);
  EXPECT_EQ(card.bytes[0xFFE], 0x5A);
  EXPECT_EQ(bus.Read8(0xD0FFE), 0x5A);
  EXPECT_EQ(bus.Read8(0xCFFFF), 0xFF);
  bus.Write8(0xCFFFF, 0x00);  // lost

  // A block that straddles the window's end: the card's byte, then the empty bus.
  uint8_t two[2];
  bus.Read(0xD0FFF, two, 2);
  EXPECT_EQ(two[1], 0xFF);

  Ram other;
  EXPECT_THROW(bus.Map(0xD0800, 4096, &other), std::invalid_argument);
  bus.Unmap(&card);
  EXPECT_EQ(bus.Read8(0xD0FFE), 0xFF);
}

TEST(IsaBus, RaisedLinesReachTheController) {
  pc::IsaBus bus;
  bus.RaiseIrq(10);  // no controller yet: lost
  std::vector<int> lines;
  bus.SetInterruptController([&](int line) { lines.push_back(line); });
  bus.RaiseIrq(10);
  bus.RaiseIrq(5);
  EXPECT_EQ(lines, (std::vector<int>{10, 5}));
  EXPECT_THROW(bus.RaiseIrq(16), std::invalid_argument);
}

}  // namespace
