// The firmware image and the check the loader makes before starting it.
#include "card/firmware_image.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The image with its length field and CRC made to agree with its size and contents.
std::vector<uint8_t> MatchingLengthAndCrc(std::vector<uint8_t> image) {
  // The input needs at least kImageOverhead bytes. For a 4097-byte input, 4088 is written least
  // significant byte first at offsets 3 to 5, and the CRC over the first 4094 bytes is written
  // most significant byte first into the last three.
  const size_t length = image.size() - card::kImageOverhead, body = image.size() - 3;
  for (int i = 0; i < 3; ++i) image[3 + i] = uint8_t(length >> (8 * i));
  const uint32_t crc = card::Crc24(image.data(), body);
  for (int i = 0; i < 3; ++i) image[body + i] = uint8_t(crc >> (16 - 8 * i));
  return image;
}

TEST(FirmwareImage, Crc24GivesTheCheckValueOfItsParameters) {
  // The catalogued check value of this CRC-24 (poly 0x864CFB, init 0xB704CE) for "123456789".
  constexpr std::string_view kCheck = "123456789";
  EXPECT_EQ(card::Crc24(reinterpret_cast<const uint8_t*>(kCheck.data()), kCheck.size()), 0x21CF02u);
}

// The 4098-byte image is 1366 groups. Comparing two builds shows the image is the same on every
// call.
TEST(FirmwareImage, IsAFewKilobytesInGroupsOfThreeAndPassesItsCheck) {
  const auto image = card::MakeFirmwareImage();
  EXPECT_EQ(image.size() % 3, 0u);
  EXPECT_GT(image.size(), 2000u);
  EXPECT_LT(image.size(), 16000u);
  EXPECT_EQ(card::CheckFirmwareImage(image), "");
  EXPECT_EQ(card::MakeFirmwareImage(), image);
}

TEST(FirmwareImage, CheckRejectsDamagedImages) {
  const auto good = card::MakeFirmwareImage();
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    const char* reason;
  } cases[] = {
      {"empty", {}, "shorter than mark, length and CRC"},
      {"one group", {good.begin(), good.begin() + 3}, "shorter than mark, length and CRC"},
      {"last group missing",
       {good.begin(), good.end() - 3},
       "holds 4095 bytes, the length says 4098"},
      {"a group too many", {}, "holds 4101 bytes, the length says 4098"},
      {"one bit flipped", good, "CRC mismatch"},
      {"no mark", good, "no image mark"},
      {"one byte short, length and CRC to match",
       {},
       "holds 4097 bytes, not whole groups of three"},
  };
  // Cases 3 to 6 are derived from the good image here, after the array is built. Appending a zero
  // group gives 4101 bytes, so the length check fails.
  cases[3].image = good;
  cases[3].image.insert(cases[3].image.end(), {0, 0, 0});
  // Byte 2000 lies inside the payload, so mark and length still pass and only the CRC catches the
  // flipped bit.
  cases[4].image[2000] ^= 0x10;
  cases[5].image[0] = 'X';
  // After this, 4097 % 3 is 2. Mark, length and CRC all agree, so only the groups-of-three test
  // rejects the image.
  cases[6].image = MatchingLengthAndCrc({good.begin(), good.end() - 1});
  for (const Case& c : cases) EXPECT_EQ(card::CheckFirmwareImage(c.image), c.reason) << c.what;
}

}  // namespace
