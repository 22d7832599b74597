// Reception at the tuned frequency: the capture range, errors towards its edge, the
// profile's stations and noise, and repeatable runs.
#include "air/air.h"
#include "decode.h"

#include <gtest/gtest.h>

namespace {

// The station's carrier in kHz, matching the builtin station's "559.25" MHz.
constexpr int64_t kCarrier = 559250;

air::AirSettings Settings(double noise, uint64_t seed = 1, const std::string& base = "") {
  air::AirSettings settings;
  settings.noise = noise;
  settings.seed = seed;
  settings.baseFolder = base;
  return settings;
}

air::Air BuiltinAir(double noise = 0, uint64_t seed = 1) {
  auto air = air::Air::Build({{"559.25", "builtin", ""}}, Settings(noise, seed));
  EXPECT_TRUE(air) << air.error();
  return std::move(air.value());
}

// Share of wrong bits over `fields` fields, against a clean receiver of the same station.
double ErrorRateAt(int64_t offsetKHz, int fields) {
  // Two separate receivers fed the same field times, so the clean one gives the reference bytes
  // for the tuned one.
  air::Air clean = BuiltinAir(), tuned = BuiltinAir();
  int64_t wrong = 0, bits = 0;
  for (int f = 0; f < fields; ++f) {
    const air::FieldTime t{f * air::kFieldMicros, 0};
    const auto a = clean.Receive(kCarrier, t), b = tuned.Receive(kCarrier + offsetKHz, t);
    EXPECT_TRUE(b.video);
    EXPECT_EQ(a.packets.size(), b.packets.size());
    for (size_t i = 0; i < a.packets.size(); ++i)
      for (size_t j = 0; j < 42; ++j) {
        // XOR leaves one set bit for each differing bit, counted over the 42 bytes of each packet.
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
  // Up to 100 kHz off the carrier there are no errors at all.
  EXPECT_EQ(ErrorRateAt(0, 50), 0);
  EXPECT_EQ(ErrorRateAt(100, 50), 0);
  // 200 fields at the outer offsets give a steadier estimate of the rate.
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
    for (size_t i = 0; i < a.packets.size(); ++i)
      differ += a.packets[i].bytes != b.packets[i].bytes;
  }
  // Over 20 fields of 16 packets, more than 100 of the 320 packets must differ from the clean ones
  // at this noise.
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
  // The seed alone decides the errors: a repeated seed gives the same bytes, and another seed
  // gives different ones.
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

TEST(Reception, NearestStationWinsAndAOncePlayedRecordingGoesOffAir) {
  auto air = air::Air::Build(
      {{"559.25", "builtin", ""}, {"559.55", "t42once:arte-tnt-dvbt-teletext.t42", ""}},
      Settings(0, 1, AIR_TEST_DATA));
  ASSERT_TRUE(air) << air.error();
  // The first station in the list gives the first carrier, 559250.
  EXPECT_EQ(air->FirstCarrierKHz(), kCarrier);
  // 559.45 lies 200 kHz from the first and 100 kHz from the second: the recording wins.
  const auto first = air->Receive(559450, {});
  ASSERT_EQ(first.packets.size(), 16u);
  EXPECT_EQ(airtest::AddressOf(first.packets[0].bytes).magazine, 5);
  int fields = 1;
  while (air->Receive(559550, {}).video) ++fields;
  // 6412 packets at 16 a field, rounded up, is 401 fields; the last one holds 12 packets.
  EXPECT_EQ(fields, (6412 + 15) / 16);
  // Once the recording has gone off air it stays off, while the builtin station keeps sending.
  EXPECT_FALSE(air->Receive(559550, {}).video);
  EXPECT_TRUE(air->Receive(kCarrier, {}).video);
}

TEST(Reception, BadStationsSayWhereAndWhatIsWrong) {
  struct Case {
    const char* mhz;
    const char* source;
    const char* message;
  } cases[] = {
      {"abc", "builtin", "machine.ini:9: \"abc\" is not a frequency in MHz"},
      {"500", "radio", "machine.ini:9: unknown source \"radio\""},
      {"500", "t42:/no/such.t42", "machine.ini:9: /no/such.t42: cannot open the recording"},
      {"500", "tti:/no/such", "machine.ini:9: /no/such: no such folder of page files"},
  };
  for (const Case& c : cases) {
    // The third field is the location that begins every error message.
    auto air = air::Air::Build({{c.mhz, c.source, "machine.ini:9"}}, {});
    ASSERT_FALSE(air) << c.source;
    // rfind(message, 0) == 0 tests for a prefix, so a message may go on past the expected text.
    EXPECT_EQ(air.error().rfind(c.message, 0), 0u) << air.error();
  }
  // A noise of 0.7 is refused even when no station is listed.
  auto noisy = air::Air::Build({}, Settings(0.7));
  ASSERT_FALSE(noisy);
  EXPECT_EQ(noisy.error(), "the noise is a bit error rate from 0 to 0.5");
}

}  // namespace
