// Recordings played back: 16 packets a field, looped or once, a torn last packet dropped.
#include "air/t42_source.h"
#include "decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// A recording whose packet n carries n in its first data byte, so that order shows.
std::string WriteRecording(const std::string& name, int packets, int extraBytes) {
  // The file goes in the system temp folder under the given name, so tests that use distinct names
  // never share a recording.
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  // trunc makes a rerun start from an empty file instead of appending to the packets of an earlier
  // run.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int n = 0; n < packets; ++n) {
    air::PacketBytes p = air::AddressOnly(1, 1);
    // n is stored as a byte, so packet order stays readable as long as a recording holds fewer
    // than 256 packets.
    p[2] = uint8_t(n);
    out.write(reinterpret_cast<const char*>(p.data()), p.size());
  }
  // Appends a torn tail of extraBytes filler bytes after the whole packets; 0 writes nothing, and
  // the literal allows at most 5.
  out.write("\x15\x15\x15\x15\x15", extraBytes);
  return path;
}

// Records byte 2 of every packet over `fields` calls, in the order sent; when onAir is given, it
// also records what NextField returned for each field.
std::vector<int> Play(air::Source& source, int fields, std::vector<bool>* onAir = nullptr) {
  std::vector<int> order;
  std::vector<air::PacketBytes> field;
  for (int f = 0; f < fields; ++f) {
    field.clear();
    const bool on = source.NextField({}, field);
    if (onAir) onAir->push_back(on);
    for (const auto& p : field) order.push_back(p[2]);
  }
  return order;
}

TEST(T42Source, LoopsSixteenPacketsAField) {
  auto source = air::T42Source::Load(WriteRecording("loop.t42", 20, 0), true);
  ASSERT_TRUE(source) << source.error();
  // Three fields of 16 packets from a 20-packet loop: field 1 sends packets 16 to 19 and then
  // wraps to 0 to 11, so i % 20 predicts every value.
  const auto order = Play(**source, 3);
  ASSERT_EQ(order.size(), 48u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], int(i % 20)) << i;
}

TEST(T42Source, PlayedOnceGoesOffAirAfterTheLastPacket) {
  auto source = air::T42Source::Load(WriteRecording("once.t42", 20, 0), false);
  ASSERT_TRUE(source) << source.error();
  std::vector<bool> onAir;
  // 20 packets: field 0 sends 16, field 1 sends the last 4 and still reports true, and field 2 has
  // nothing and reports false.
  const auto order = Play(**source, 3, &onAir);
  EXPECT_EQ(order.size(), 20u);
  EXPECT_EQ(onAir, (std::vector<bool>{true, true, false}));
}

TEST(T42Source, TrailingPartialPacketIsDroppedWithAWarning) {
  const std::string path = WriteRecording("torn.t42", 3, 5);
  testing::internal::CaptureStderr();
  auto source = air::T42Source::Load(path, true);
  const std::string warning = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(source) << source.error();
  // 3 × 42 + 5 = 131 bytes leave 3 whole packets; the 5-byte tail is named in the warning.
  EXPECT_EQ((*source)->size(), 3u);
  EXPECT_NE(warning.find(path + ": last 5 bytes are not a whole packet"), std::string::npos)
      << warning;
}

TEST(T42Source, MissingOrEmptyRecordingIsAnError) {
  auto missing = air::T42Source::Load("/no/such.t42", true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "/no/such.t42: cannot open the recording");
  // Five filler bytes and no packet: shorter than one 42-byte packet, so the load fails rather
  // than giving an empty source.
  const std::string tiny = WriteRecording("tiny.t42", 0, 5);
  auto empty = air::T42Source::Load(tiny, true);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), tiny + ": holds no whole 42-byte packet");
}

// The BBC recording plays back byte for byte.
TEST(T42Source, PlaysARealRecordingUnchanged) {
  const std::string path = AIR_TEST_DATA "/bbc1-ceefax-2006-01-22.t42";
  auto source = air::T42Source::Load(path, false);
  ASSERT_TRUE(source) << source.error();
  EXPECT_EQ((*source)->size(), 63389u);
  std::ifstream in(path, std::ios::binary);
  std::vector<air::PacketBytes> field;
  (*source)->NextField({}, field);
  ASSERT_EQ(field.size(), 16u);
  // The file is read alongside the source, 42 bytes a packet, so the first field must equal the
  // first 16 packets of the file.
  for (const auto& p : field) {
    air::PacketBytes expected;
    in.read(reinterpret_cast<char*>(expected.data()), expected.size());
    EXPECT_EQ(p, expected);
  }
  EXPECT_EQ(airtest::AddressOf(field[0]).row, 6);  // the capture starts mid-page
}

}  // namespace
