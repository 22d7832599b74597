// Transport stream demultiplexing: how many TS packets a second the demultiplexer takes.
// The recorded French stream holds teletext and PSI only; a whole multiplex is mostly
// other services, so the same stream is also measured among nine packets of video for
// each of its own, as from a DVB receiver's dvr device. Pieces of 16 KB, as the live
// reader takes them, and of 1316 bytes (seven packets, as in a UDP datagram).
#include "air/ts_demux.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> Recording() {
  std::ifstream in(AIR_TEST_DATA "/arte-tnt-dvbt-teletext.ts", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The recording with nine video packets (PID 0x100, a PES start now and then) after each
// of its packets.
std::vector<uint8_t> Multiplex() {
  const std::vector<uint8_t> teletext = Recording();
  std::vector<uint8_t> mux;
  uint8_t continuity = 0;
  for (size_t at = 0; at < teletext.size(); at += air::kTsPacketSize) {
    mux.insert(mux.end(), teletext.begin() + long(at),
               teletext.begin() + long(at + air::kTsPacketSize));
    for (int i = 0; i < 9; ++i) {
      uint8_t video[air::kTsPacketSize] = {air::kTsSync, 0x01, 0x00,
                                           uint8_t(0x10 | continuity++ % 16)};
      if (i == 0) {
        video[1] |= 0x40;
        const uint8_t start[] = {0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 5};
        std::copy(std::begin(start), std::end(start), video + 4);
      }
      mux.insert(mux.end(), std::begin(video), std::end(video));
    }
  }
  return mux;
}

void Demux(benchmark::State& state, const std::vector<uint8_t>& ts) {
  const size_t piece = size_t(state.range(0));
  uint64_t lines = 0;
  for (auto _ : state) {
    air::TsDemux demux("bench", std::nullopt,
                       {[&](air::TeletextPes&& pes) { lines += pes.lines.size(); }, nullptr});
    for (size_t at = 0; at < ts.size(); at += piece)
      demux.Feed(ts.data() + at, std::min(piece, ts.size() - at));
    demux.Finish();
  }
  benchmark::DoNotOptimize(lines);
  const double packets = double(state.iterations()) * double(ts.size() / air::kTsPacketSize);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ts.size()));
  state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
}

void TeletextOnly(benchmark::State& state) {
  static const std::vector<uint8_t> ts = Recording();
  Demux(state, ts);
}
void WholeMultiplex(benchmark::State& state) {
  static const std::vector<uint8_t> ts = Multiplex();
  Demux(state, ts);
}

BENCHMARK(TeletextOnly)->Arg(16384)->Arg(1316);
BENCHMARK(WholeMultiplex)->Arg(16384)->Arg(1316);

}  // namespace
