// A library that no open has touched yet: no packet, and nothing is asked of any device.
#include <gtest/gtest.h>

#include <cstring>

#include "pc/testing/virtual_machine.h"
#include "vornak.h"

TEST(FreshLibrary, HasNoPacketAndNoTuner) {
  pc::testing::VirtualMachine vm;
  EXPECT_FALSE(VornakPacketReady());
  DecodedPacket p;
  std::memset(&p, 0x33, sizeof p);
  EXPECT_EQ(VornakGetPacket(&p), VORNAK_ROW_NO_PACKET);
  EXPECT_EQ(p.Row, VORNAK_ROW_NO_PACKET);
  EXPECT_EQ(p.Magazine, 0x33);
  EXPECT_FALSE(VornakTunerPresent());
  VornakFree();  // nothing to close
}
