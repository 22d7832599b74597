// Teletext out of transport streams: the recorded French DVB-T stream, whole, damaged and
// in pieces, the choice of its teletext PID, and playback at the pace of the broadcast.
#include "air/air.h"
#include "air/signal_sources.h"
#include "air/ts_demux.h"
#include "air/ts_source.h"
#include "ts_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using airtest::ArtePackets;
using airtest::kArtePid;
using airtest::NthPacket;
using Bytes = std::vector<uint8_t>;
using Packets = std::vector<air::PacketBytes>;

// What one demultiplexer run leaves behind: the lines of every delivered PES in order, the final
// counts, the chosen PID (empty if none), and the reason given when it was chosen.
struct Demuxed {
  Packets lines;
  air::TsCounts counts;
  std::optional<uint16_t> pid;
  std::string why;
};

// The stream through a demultiplexer, fed `piece` bytes at a time.
Demuxed Demux(const Bytes& ts, size_t piece = SIZE_MAX, std::optional<uint16_t> pid = {}) {
  Demuxed d;
  // The first callback receives each delivered teletext PES; the second is told the chosen PID and
  // the reason. The name appears only in traces.
  air::TsDemux demux("test.ts", pid,
                     {[&](air::TeletextPes&& pes) {
                        for (const auto& line : pes.lines) d.lines.push_back(line.bytes);
                      },
                      [&](uint16_t, const std::string& why) { d.why = why; }});
  // With the default SIZE_MAX, one Feed takes the whole stream; smaller pieces split TS packets
  // across Feed calls, so the results show whether the framer reassembles them.
  for (size_t at = 0; at < ts.size(); at += piece)
    demux.Feed(ts.data() + at, std::min(piece, ts.size() - at));
  // Finish closes the PES packets still open and forces a choice, so counts and pid are read only
  // after it.
  demux.Finish();
  d.counts = demux.counts();
  d.pid = demux.pid();
  return d;
}

// How many packets of `all` are missing from `got`, which must hold the others in order;
// -1 when it does not.
long Missing(const Packets& all, const Packets& got) {
  // Walks `all` once to find each packet of `got` in turn. With all = A B C D and got = A C D, A
  // is at 0, C at 2 and D at 3, which gives 4 − 3 = 1 missing. With got = C A, no A follows C, and
  // the result is −1.
  size_t at = 0;
  for (const auto& p : got) {
    while (at < all.size() && all[at] != p) ++at;
    // The search ran off the end of `all`: `got` is not an ordered subsequence of it.
    if (at++ == all.size()) return -1;
  }
  return long(all.size() - got.size());
}

// The damage counts only, for comparison.
std::vector<uint64_t> Damage(const air::TsCounts& c) {
  // Leaves out packets, pes and lines, so the expected counts of a case only need to name their
  // damage fields; every field it omits is zero.
  return {c.skippedBytes, c.cutPackets,  c.transportErrors, c.continuityGaps,
          c.scrambled,    c.badSections, c.badPes,          c.badUnits};
}

TEST(TsDemux, TakesExactlyThePacketsOfTheExtractionInPiecesOfAnySize) {
  const Bytes ts = airtest::ReadBytes(airtest::kArteTs);
  const Packets expected = ArtePackets();
  ASSERT_EQ(expected.size(), 6412u);
  // Pieces of 1, 187 and 189 bytes cut the 188-byte packets at every offset or just beside their
  // boundaries; 4096 spans several packets.
  for (size_t piece : {SIZE_MAX, size_t(1), size_t(187), size_t(189), size_t(4096)}) {
    SCOPED_TRACE(piece);
    const Demuxed d = Demux(ts, piece);
    // Exact equality: every line of the extraction, in order, with nothing extra.
    EXPECT_TRUE(d.lines == expected);
    EXPECT_EQ(d.pid, kArtePid);
    EXPECT_EQ(d.why, "the first teletext stream in the PMT of programme 4006");
    // 916 PES packets × 7 lines = 6412 lines. Each PES spans two TS packets (1832), and the
    // remaining 155 TS packets carry PSI or other PIDs.
    EXPECT_EQ(d.counts.packets, 1987u);
    EXPECT_EQ(d.counts.pes, 916u);
    EXPECT_EQ(d.counts.lines, 6412u);
    EXPECT_EQ(d.counts.damage(), 0u) << air::Describe(d.counts);
  }
}

// Each PES packet of the stream spans two TS packets: the first holds its header and three
// whole data units, the second the other four. Damage costs the lines it touches and no
// more; the lines before and after it arrive.
TEST(TsDemux, DamageIsCountedAndSkipped) {
  const Bytes arte = airtest::ReadBytes(airtest::kArteTs);
  // Byte offset of the TS packet that starts PES number pes or, with start false, of its
  // continuation: each PES has exactly one continuation, so the nth continuation belongs to the
  // nth PES.
  const auto at = [&](size_t pes, bool start) {
    return NthPacket(arte, kArtePid, pes, start) * air::kTsPacketSize;
  };
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    air::TsCounts counts;  // the damage counts expected
    // −1 means the lost lines are not checked: the loop below tests only −2 and values from 0 up.
    long missing;          // lines lost, or -2: all lines after the damage
  } cases[] = {
      {"file cut inside a PES packet",
       [&](Bytes& ts) { ts.resize(at(100, false) + 90); },
       {.cutPackets = 1, .badPes = 1},
       -2},
      {"a file of 100 bytes", [](Bytes& ts) { ts.resize(100); }, {.cutPackets = 1}, -2},
      {"continuity gap",
       [&](Bytes& ts) {
         // The whole continuation of PES 200 is removed, so the next packet's counter skips a
         // step. Its four lines are lost; the three in the first packet are still delivered when
         // the PES closes as lost.
         ts.erase(ts.begin() + long(at(200, false)), ts.begin() + long(at(200, false) + 188));
       },
       {.continuityGaps = 1},
       4},
      {"scrambled packet", [&](Bytes& ts) { ts[at(300, false) + 3] |= 0x80; }, {.scrambled = 1}, 4},
      {"packet the demodulator could not correct",
       [&](Bytes& ts) { ts[at(400, false) + 1] |= 0x80; },
       {.transportErrors = 1, .continuityGaps = 1},
       4},
      {"PES packet without its start code",
       [&](Bytes& ts) { ts[at(500, true) + 6] = 0; },
       {.badPes = 1},
       7},
      {"garbage between packets",
       [&](Bytes& ts) {
         // 100 bytes with one sync byte at offset 50. The expected count of 100 skipped bytes and
         // no lost lines means that this lone sync byte must not be taken for a packet.
         Bytes garbage(100);
         for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(0xA0 + i);
         garbage[50] = air::kTsSync;
         ts.insert(ts.begin() + long(at(600, true)), garbage.begin(), garbage.end());
       },
       {.skippedBytes = 100},
       0},
      {"part of a packet missing",
       [&](Bytes& ts) {
         // 50 bytes are cut out of the middle of a continuation. The framer finds one packet cut
         // short, the counter then skips, and the four lines it carried are lost.
         ts.erase(ts.begin() + long(at(700, false) + 60), ts.begin() + long(at(700, false) + 110));
       },
       {.cutPackets = 1, .continuityGaps = 1},
       4},
      {"data unit of a wrong length",
       [&](Bytes& ts) { ts[at(800, true) + 4 + 46 + 1] = 0x2B; },
       {.badUnits = 1},
       -1},
  };
  const Packets all = ArtePackets();
  for (const Case& c : cases) {
    // Each case damages its own copy of the untouched recording.
    Bytes ts = arte;
    c.damage(ts);
    // Whole and byte-by-byte feeding must give the same counts, so no detection may depend on
    // where Feed calls split the stream.
    for (size_t piece : {SIZE_MAX, size_t(1)}) {
      SCOPED_TRACE(std::string(c.what) + ", in pieces of " + std::to_string(piece));
      const Demuxed d = Demux(ts, piece);
      EXPECT_EQ(Damage(d.counts), Damage(c.counts)) << air::Describe(d.counts);
      const long missing = Missing(all, d.lines);
      if (c.missing == -2) {  // everything after the cut is lost, nothing before it
        // `got` comes first as the shorter range: the lines delivered must be a prefix of the
        // extraction.
        EXPECT_TRUE(std::equal(d.lines.begin(), d.lines.end(), all.begin()));
      } else if (c.missing >= 0) {
        EXPECT_EQ(missing, c.missing);
      }
    }
  }
}

// The stream carried on a second PID as well, 0x52C, whose packets come first. The PMT
// marks only 0x42C; without PSI the first PID that carried teletext is taken.
TEST(TsDemux, ChoosesTheTeletextPid) {
  const Bytes arte = airtest::ReadBytes(airtest::kArteTs);
  Bytes twice, withoutPsi, twiceWithoutPsi;
  // Builds three streams in one pass. `twice` puts a 0x52C copy in front of each teletext packet
  // and keeps all originals. `withoutPsi` keeps only the teletext packets. `twiceWithoutPsi` keeps
  // each copy followed by its original.
  for (size_t at = 0; at < arte.size(); at += air::kTsPacketSize) {
    const Bytes packet(arte.begin() + long(at), arte.begin() + long(at + air::kTsPacketSize));
    const bool teletext = airtest::PidAt(arte, at / air::kTsPacketSize) == kArtePid;
    if (teletext) {
      // Only the PID bits change, so the copies keep their own continuity counters and show no
      // gaps.
      const Bytes copy = airtest::MovedPid(packet, kArtePid, 0x52C);
      twice.insert(twice.end(), copy.begin(), copy.end());
      twiceWithoutPsi.insert(twiceWithoutPsi.end(), copy.begin(), copy.end());
      twiceWithoutPsi.insert(twiceWithoutPsi.end(), packet.begin(), packet.end());
      withoutPsi.insert(withoutPsi.end(), packet.begin(), packet.end());
    }
    twice.insert(twice.end(), packet.begin(), packet.end());
  }
  struct Case {
    const char* what;
    const Bytes& ts;
    std::optional<uint16_t> given;
    uint16_t pid;
    const char* why;
    size_t lines;
  } cases[] = {
      {"two teletext PIDs",
       twice,
       {},
       kArtePid,
       "the first teletext stream in the PMT of programme 4006",
       6412},
      {"no PSI",
       withoutPsi,
       {},
       kArtePid,
       "the first PID that carried teletext; the stream has no PAT",
       6412},
      {"two PIDs, no PSI",
       twiceWithoutPsi,
       {},
       0x52C,
       "the first PID that carried teletext; the stream has no PAT",
       6412},
      {"the PID given", twice, 0x52C, 0x52C, "as given", 6412},
      {"a PID without teletext", twice, 0x100, 0x100, "as given", 0},
  };
  // In the PID-without-teletext case, zero damage holds because TakePacket drops packets of every
  // other PID before any check once the PID is given.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Demuxed d = Demux(c.ts, 4096, c.given);
    EXPECT_EQ(d.pid, c.pid);
    EXPECT_EQ(d.why, c.why);
    EXPECT_EQ(d.lines.size(), c.lines);
    EXPECT_EQ(d.counts.damage(), 0u) << air::Describe(d.counts);
  }
}

// The PES packets of a frame at a time: 3600 ticks of 90 kHz make two fields.
TEST(TsSchedule, PlacesLinesByTheirTimeStamps) {
  constexpr uint64_t kWrap = uint64_t(1) << 33;
  // One empty line per PES; with secondField true, a second line makes the PES cover both fields
  // of its frame.
  const auto pes = [](std::optional<uint64_t> pts, bool secondField = false) {
    air::TeletextPes p;
    p.pts = pts;
    p.lines.push_back({});
    if (secondField) p.lines.push_back({air::PacketBytes{}, false, 0, false});
    return p;
  };
  struct Case {
    const char* what;
    std::vector<air::TeletextPes> stream;
    std::vector<int64_t> fields;
    // length: the schedule's length in fields, reported through the out-parameter.
    int64_t length;
  } cases[] = {
      {"a frame apart", {pes(1000, true), pes(4600, true)}, {0, 1, 2, 3}, 4},
      {"a frame missing", {pes(1000), pes(8200)}, {0, 4}, 6},
      {"no time stamps", {pes({}), pes({})}, {0, 2}, 4},
      {"across the wrap", {pes(kWrap - 1800), pes(1800)}, {0, 2}, 4},
      {"back in time", {pes(90000), pes(3600)}, {0, 2}, 4},
      {"ten seconds ahead", {pes(0), pes(900000)}, {0, 2}, 4},
  };
  // 1000 to 4600 is 3600 ticks, one frame, so the second PES starts at field 2 and its second line
  // takes field 3. 8200 − 1000 = 7200 ticks, two frames, gives field 4. Missing stamps, the wrap
  // (kWrap − 1800 to 1800 is 3600 ticks), a step back and a ten-second jump all place the next PES
  // one frame on, at field 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t length = 0;
    const auto packets = air::ScheduleByTimeStamps(c.stream, &length);
    std::vector<int64_t> fields;
    for (const auto& p : packets) fields.push_back(p.field);
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(length, c.length);
  }
}

// Returns what Load wrote to stderr on success, or its error on failure, so an assertion message
// always says why.
std::string CaptureLoad(std::unique_ptr<air::TsSource>* out, const std::string& path, bool loop) {
  testing::internal::CaptureStderr();
  auto source = air::TsSource::Load(path, {}, loop);
  const std::string said = testing::internal::GetCapturedStderr();
  if (source) *out = std::move(source.value());
  return source ? said : source.error();
}

// Once through, the recording takes its 36.6 seconds: 916 frames of two fields.
TEST(TsSource, PlaysTheRecordingAtTheBroadcastPace) {
  std::unique_ptr<air::TsSource> source;
  const std::string said = CaptureLoad(&source, airtest::kArteTs, false);
  ASSERT_TRUE(source) << said;
  EXPECT_NE(said.find("teletext PID 0x42C, the first teletext stream in the PMT"),
            std::string::npos)
      << said;
  Packets played;
  std::vector<size_t> perField;
  std::vector<air::PacketBytes> field;
  // Once through: NextField returns false after the last line.
  for (;;) {
    field.clear();
    if (!source->NextField({}, field)) break;
    perField.push_back(field.size());
    played.insert(played.end(), field.begin(), field.end());
  }
  EXPECT_TRUE(played == ArtePackets());
  // 916 frames × 2 = 1832 fields. Each frame's seven lines go out as 4 and then 3.
  EXPECT_EQ(perField.size(), 1832u);
  EXPECT_EQ(std::vector<size_t>(perField.begin(), perField.begin() + 4),
            (std::vector<size_t>{4, 3, 4, 3}));
}

TEST(TsSource, LoopsAndHoldsBackWhatDoesNotFitAField) {
  std::unique_ptr<air::TsSource> looped;
  const std::string said = CaptureLoad(&looped, airtest::kArteTs, true);
  ASSERT_TRUE(looped) << said;
  std::vector<air::PacketBytes> field;
  // The first 1832 fields play the recording once; field 1833 starts it again with its first four
  // lines.
  for (int f = 0; f < 1832; ++f) ASSERT_TRUE(looped->NextField({}, field));
  field.clear();
  ASSERT_TRUE(looped->NextField({}, field));
  ASSERT_EQ(field.size(), 4u);
  EXPECT_EQ(field[0], ArtePackets()[0]);

  // Twenty lines for one field: sixteen go now, four in the next field.
  std::vector<air::TimedPacket> crowded(20);
  for (size_t i = 0; i < crowded.size(); ++i) crowded[i].bytes[2] = uint8_t(i);
  air::TsSource source(crowded, 2, false, {});
  std::vector<size_t> sizes;
  for (int f = 0; f < 3; ++f) {
    field.clear();
    if (source.NextField({}, field)) sizes.push_back(field.size());
  }
  // The third call returns false because playback is once through, so only two sizes are recorded.
  EXPECT_EQ(sizes, (std::vector<size_t>{16, 4}));
}

TEST(SignalSources, BadEntriesSayWhatIsWrong) {
  // 100 bytes are less than one 188-byte TS packet, hence "0 TS packets … 1 packet cut short" in
  // the expected message.
  const std::string tiny = (std::filesystem::temp_directory_path() / "tiny.ts").string();
  {
    const Bytes arte = airtest::ReadBytes(airtest::kArteTs);
    std::ofstream(tiny, std::ios::binary).write(reinterpret_cast<const char*>(arte.data()), 100);
  }
  struct Case {
    std::string source;
    std::string message;
  } cases[] = {
      {"ts:/no/such.ts", "/no/such.ts: cannot open the recording"},
      {"tsonce:x.ts#0x2000", "PID 0x2000 is out of range (0 to 0x1FFE)"},
      {"ts:", "ts:: the path is missing"},
      {"tsonce:" + tiny,
       tiny + ": no teletext found (0 TS packets, 0 teletext PES, 0 lines; 1 packet cut short)"},
      {"ts:" + airtest::kArteTs + "#0x100", airtest::kArteTs + ": no teletext found on PID 0x100"},
      {"t42live:-",
       "t42live:- is a live signal: it needs the real clock (Clock=real in [Machine])"},
  };
  for (const Case& c : cases) {
    auto air = air::Air::Build({{"500", c.source, "machine.ini:9"}}, {});
    ASSERT_FALSE(air) << c.source;
    // rfind at 0 checks only that the error starts with the entry's place and message.
    EXPECT_EQ(air.error().rfind("machine.ini:9: " + c.message, 0), 0u) << air.error();
  }
}

TEST(SignalSources, APidFollowsTheLastHash) {
  struct Case {
    const char* text;
    const char* path;
    std::optional<uint16_t> pid;
  } cases[] = {
      {"a.ts#1068", "a.ts", 1068}, {"a.ts#0x42C", "a.ts", 0x42C}, {"a#1.ts", "a#1.ts", {}},
      {"a.ts#", "a.ts#", {}},      {"a.ts#12x", "a.ts#12x", {}},  {"#8190", "", 8190},
  };
  // The PID is taken from the text after the last '#', in decimal or 0x hex. When that text is
  // empty or not a number, the whole text stays the path and no PID is taken; "#8190" leaves an
  // empty path.
  for (const Case& c : cases) {
    auto split = air::SplitPid(c.text);
    ASSERT_TRUE(split) << c.text;
    EXPECT_EQ(split->first, c.path);
    EXPECT_EQ(split->second, c.pid) << c.text;
  }
}

}  // namespace
