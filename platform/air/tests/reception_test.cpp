// Reception at the tuned frequency: the capture range, errors towards its edge, the
// profile's stations and noise, and repeatable runs.
#include "air/air.h"
#include "decode.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kCarrier = 559250;

air::Air BuiltinAir(double noise = 0, uint64_t seed = 1) {
  auto air = air::Air::FromEntries(
      {{"Station1", "559.25,builtin"},
       {"Noise", std::to_string(noise)},
       {"Seed", std::to_string(seed)}},
      "");
  EXPECT_TRUE(air) << air.error();
  return std::move(air.value());
}

// Share of wrong bits over `fields` fields, against a clean receiver of the same station.
double ErrorRateAt(int64_t offsetKHz, int fields) {
  air::Air clean = BuiltinAir(), tuned = BuiltinAir();
  int64_t wrong = 0, bits = 0;
  for (int f = 0; f < fields; ++f) {
    const air::FieldTime t{f * air::kFieldMicros, 0};
    const auto a = clean.Receive(kCarrier, t), b = tuned.Receive(kCarrier + offsetKHz, t);
    EXPECT_TRUE(b.video);
    EXPECT_EQ(a.packets.size(), b.packets.size());
    for (size_t i = 0; i < a.packets.size(); ++i)
      for (size_t j = 0; j < 42; ++j) {
        wrong += __builtin_popcount(a.packets[i].bytes[j] ^ b.packets[i].bytes[j]);
        bits += 8;
      }
  }
  return double(wrong) / double(bits);
}

TEST(Reception, VideoOnlyWithinTheCaptureRange) {
  struct Case {
    int64_t offsetKHz;
    bool video;
  } cases[] = {{0, true}, {250, true}, {-250, true}, {300, false}, {-300, false}, {5000, false}};
  for (const Case& c : cases) {
    air::Air air = BuiltinAir();
    const auto field = air.Receive(kCarrier + c.offsetKHz, {});
    EXPECT_EQ(field.video, c.video) << c.offsetKHz;
    EXPECT_EQ(field.packets.empty(), !c.video) << c.offsetKHz;
  }
}

TEST(Reception, PacketsSitOnLinesSixToTwentyOne) {
  air::Air air = BuiltinAir();
  const auto field = air.Receive(kCarrier, {});
  ASSERT_EQ(field.packets.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(field.packets[i].line, 6 + i);
}

TEST(Reception, BitErrorsGrowTowardsTheEdge) {
  EXPECT_EQ(ErrorRateAt(0, 50), 0);
  EXPECT_EQ(ErrorRateAt(100, 50), 0);
  const double mid = ErrorRateAt(200, 200), edge = ErrorRateAt(250, 200);
  EXPECT_GT(mid, 0.002);
  EXPECT_GT(edge, 2 * mid);
  EXPECT_NEAR(edge, air::kEdgeBitErrorRate, 0.004);
}

TEST(Reception, ProfileNoiseAddsErrorsEverywhere) {
  air::Air noisy = BuiltinAir(0.01), clean = BuiltinAir();
  int differ = 0;
  for (int f = 0; f < 20; ++f) {
    const auto a = noisy.Receive(kCarrier, {f * air::kFieldMicros, 0});
    const auto b = clean.Receive(kCarrier, {f * air::kFieldMicros, 0});
    for (size_t i = 0; i < a.packets.size(); ++i) differ += a.packets[i].bytes != b.packets[i].bytes;
  }
  EXPECT_GT(differ, 100);
}

TEST(Reception, SameSeedSameErrorsOtherSeedOtherErrors) {
  auto run = [](uint64_t seed) {
    air::Air air = BuiltinAir(0.001, seed);
    std::vector<air::PacketBytes> all;
    for (int f = 0; f < 100; ++f)
      for (const auto& p : air.Receive(kCarrier + 200, {f * air::kFieldMicros, 0}).packets)
        all.push_back(p.bytes);
    return all;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

TEST(Reception, NearestStationWinsAndAOncePlayedRecordingGoesOffAir) {
  auto air = air::Air::FromEntries(
      {{"Station1", "559.25,builtin"},
       {"Station2", "559.55,t42once:" AIR_TEST_DATA "/arte-tnt-dvbt-teletext.t42"}},
      "");
  ASSERT_TRUE(air) << air.error();
  EXPECT_EQ(air->FirstCarrierKHz(), kCarrier);
  // 559.45 lies 200 kHz from the first and 100 kHz from the second: the recording wins.
  const auto first = air->Receive(559450, {});
  ASSERT_EQ(first.packets.size(), 16u);
  EXPECT_EQ(airtest::AddressOf(first.packets[0].bytes).magazine, 5);
  int fields = 1;
  while (air->Receive(559550, {}).video) ++fields;
  EXPECT_EQ(fields, (6412 + 15) / 16);
  EXPECT_FALSE(air->Receive(559550, {}).video);
  EXPECT_TRUE(air->Receive(kCarrier, {}).video);
}

TEST(Reception, BadProfileEntriesSayWhatIsWrong) {
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  } cases[] = {
      {"Station1", "builtin", "[Air] Station1: expected \"MHz,source[,name]\""},
      {"Station1", "abc,builtin", "[Air] Station1: expected"},
      {"Station2", "500,radio", "[Air] Station2: unknown source \"radio\""},
      {"Station3", "500,t42:/no/such.t42", "[Air] Station3: /no/such.t42: cannot open"},
      {"Station4", "500,tti:/no/such", "[Air] Station4: /no/such: no such folder"},
      {"Noise", "2", "[Air] Noise: noise is a bit error rate"},
      {"Colour", "1", "[Air] Colour: unknown key"},
  };
  for (const Case& c : cases) {
    auto air = air::Air::FromEntries({{c.key, c.value}}, "");
    ASSERT_FALSE(air) << c.key;
    EXPECT_EQ(air.error().rfind(c.message, 0), 0u) << air.error();
  }
}

}  // namespace
