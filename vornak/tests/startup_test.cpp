// The card start-up over both links: reset pulse, tuner probe, card test and the firmware
// download in blocks of up to 200 groups, with the loader's mailbox handshake.
#include <gtest/gtest.h>

#include <string>

#include "card_window.h"
#include "fake_link.h"
#include "pc/clock.h"

namespace {

using linktest::Link;
using linktest::LinkFixture;

// An image of `size` bytes whose every byte tells its position.
std::string Image(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 256) & 0xFF);
  return bytes;
}

std::string BytesOf(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

class Startup : public LinkFixture {};

TEST_P(Startup, DownloadsTheImageInBlocksOfAtMost200Groups) {
  struct Case {
    const char* what;
    int size;  // -1: no image in the system folder
    int32_t result;
    std::vector<int> blocks;       // groups per block the loader received
    std::vector<uint8_t> mailbox;  // what the library wrote to 0xC00, in order
  };
  const Case cases[] = {
      {"empty image", 0, VORNAK_OPEN_OK, {}, {0xFF}},
      {"one group", 3, VORNAK_OPEN_OK, {1}, {0x80, 0xFF}},
      {"one full block", 600, VORNAK_OPEN_OK, {200}, {0x13, 0xFF}},
      {"full block and one group", 603, VORNAK_OPEN_OK, {200, 1}, {0x13, 0x80, 0xFF}},
      // The second block's first byte goes out, its second cannot be read: no end mark.
      {"length not a multiple of 3", 601, VORNAK_OPEN_IMAGE_ERROR, {200}, {0x13}},
      {"no image", -1, VORNAK_OPEN_IMAGE_ERROR, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card.Reset();
    const std::string image = Image(c.size < 0 ? 0 : size_t(c.size));
    Boot(c.size < 0 ? nullptr : &image);
    EXPECT_EQ(Open(), c.result);

    std::string received;
    ASSERT_EQ(card.Blocks().size(), c.blocks.size());
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      EXPECT_EQ(card.Blocks()[i].size(), size_t(c.blocks[i]) * 3);
      received += BytesOf(card.Blocks()[i]);
    }
    EXPECT_EQ(received, image.substr(0, received.size()));
    EXPECT_EQ(card.WritesTo(cardwin::kLoaderMailbox), c.mailbox);
    // No byte ever lands outside the block area, the mailbox and the reset byte.
    EXPECT_TRUE(card.WritesIn(cardwin::kFirmwareBlockLast + 1, 0xFFF).empty());
    TearDown();
  }
}

TEST_P(Startup, FullBlockFillsTheBlockAreaToItsLastByte) {
  const std::string image = Image(600);
  Boot(image);
  ASSERT_EQ(Open(), VORNAK_OPEN_OK);
  const auto area = card.WritesIn(cardwin::kFirmwareBlock, cardwin::kFirmwareBlockLast);
  ASSERT_EQ(area.size(), 600u);
  EXPECT_EQ(area.front().address, cardwin::kFirmwareBlock);
  EXPECT_EQ(area.back().address, cardwin::kFirmwareBlockLast);
}

TEST_P(Startup, TheSecondBlockOfAShortImageStartsAgainAtTheBlockArea) {
  const std::string image = Image(601);
  Boot(image);
  EXPECT_EQ(Open(), VORNAK_OPEN_IMAGE_ERROR);
  EXPECT_EQ(card.Peek(cardwin::kFirmwareBlock), uint8_t(image[600]));
}

// The loader has ten polls of 200 ms to take a block; a block it does not take ends the
// download with the end mark, and the rest of the image stays unsent.
TEST_P(Startup, BlockTakenOnTheTenthPollButNotLater) {
  struct Case {
    int answerOnPoll;
    int32_t result;
    size_t blocks;
    std::vector<uint8_t> mailbox;
  };
  const Case cases[] = {
      {10, VORNAK_OPEN_OK, 2, {0x13, 0x80, 0xFF}},
      {11, VORNAK_OPEN_DOWNLOAD_ERROR, 1, {0x13, 0xFF}},
      {0, VORNAK_OPEN_DOWNLOAD_ERROR, 1, {0x13, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answerOnPoll);
    card.Reset();
    card.answerOnPoll = c.answerOnPoll;
    const std::string image = Image(603);
    Boot(image);
    EXPECT_EQ(Open(), c.result);
    EXPECT_EQ(card.Blocks().size(), c.blocks);
    EXPECT_EQ(card.WritesTo(cardwin::kLoaderMailbox), c.mailbox);
    TearDown();
  }
}

// The reset holds the controller for a second and gives it another to start; the
// start-up runs on the machine's clock.
TEST_P(Startup, ResetPulseComesFirstAndTakesTwoSeconds) {
  Boot();
  const int64_t start = pc::Now();
  ASSERT_EQ(Open(), VORNAK_OPEN_OK);
  const auto pulse = card.WritesIn(cardwin::kReset, cardwin::kReset);
  ASSERT_EQ(pulse.size(), 2u);
  EXPECT_EQ(card.Writes()[0].address, cardwin::kReset);
  EXPECT_EQ(pulse[0].value, cardwin::kResetHold);
  EXPECT_EQ(pulse[1].value, cardwin::kResetRelease);
  EXPECT_GE(pulse[1].when - pulse[0].when, 1000000);
  EXPECT_GE(pc::Now() - start, 2000000);
  EXPECT_LT(pc::Now() - start, 2100000);
}

// The tuner flag comes from 0xC3B before the card test, so a card that fails the test
// still sets it. The card test comes before the image: with no image in the system folder
// a card that answers fails on the image, one that does not never looks for it.
TEST_P(Startup, TunerProbeAndCardTest) {
  struct Case {
    const char* what;
    bool present;
    uint8_t loaderAnswer;
    uint8_t tunerId;
    int32_t result;
    bool tuner;
  };
  const Case cases[] = {
      {"tuner fitted", true, 0x2E, 0x50, VORNAK_OPEN_IMAGE_ERROR, true},
      {"reversed id is no tuner", true, 0x2E, 0x0A, VORNAK_OPEN_IMAGE_ERROR, false},
      {"silent loader, tuner fitted", true, 0x00, 0x50, VORNAK_OPEN_NO_CARD, true},
      {"no card on the bus", false, 0x2E, 0x50, VORNAK_OPEN_NO_CARD, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card.Reset();
    card.present = c.present;
    card.loaderAnswer = c.loaderAnswer;
    card.tunerId = c.tunerId;
    Boot(nullptr);
    EXPECT_EQ(Open(), c.result);
    EXPECT_EQ(VornakTunerPresent() != 0, c.tuner);
    EXPECT_TRUE(card.WritesTo(cardwin::kLoaderMailbox).empty());
    TearDown();
  }
}

// On this machine the system folder is a host path, possibly longer than the 200
// characters the start-up allows: one that does not fit is an image error, with nothing
// read and nothing cut short.
TEST_P(Startup, SystemFolderOfTwoHundredCharactersDoesNotFit) {
  for (size_t length : {199u, 200u}) {
    SCOPED_TRACE(length);
    card.Reset();
    const std::string base = pc::testing::MakeTempDir();
    ASSERT_LT(base.size() + 1, length);
    const std::string dir = base + "/" + std::string(length - base.size() - 1, 'd');
    ASSERT_EQ(dir.size(), length);
    pc::testing::WriteFile(dir + "/KELDRIN.BIN", Image(3));
    Boot(nullptr, "SystemDir=" + dir + "\n");
    const bool fits = length < 200;
    EXPECT_EQ(Open(), fits ? VORNAK_OPEN_OK : VORNAK_OPEN_IMAGE_ERROR);
    EXPECT_EQ(card.Blocks().size(), fits ? 1u : 0u);
    EXPECT_EQ(card.WritesTo(cardwin::kLoaderMailbox).empty(), !fits);
    TearDown();
    std::filesystem::remove_all(base);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, Startup, testing::Values(Link::VirtualDevice, Link::NtDriver),
                         linktest::LinkName);

}  // namespace
