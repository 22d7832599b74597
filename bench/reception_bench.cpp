// What reception errors cost: the 2006 recording looped for 240 s of machine time (three
// passes), MAGAZINES=auto, TEXT=czech, with seeded independent bit errors flipped into
// every packet at 1e-4, 3e-4 and 1e-3. The capture program's page files at the end, with
// RECEPTION=strict and =mend, against those of the clean recording: the rows of text kept
// line for line, and the rows shown whose text the clean capture never held on that row of
// that page (garbled or stale). Beside them libzvbi's page cache fed the same damaged
// packets, measured the same way against its own clean run. All in virtual time, so the
// figures are the same in every run.
//
// Then the built-in service with the card's Noise=0.001 for half an hour, five seeds, the
// run ending 30 s after a minute began: every page file must equal the clean run's.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "air/reception.h"
#include "chain.h"
#include "page_rows.h"
#include "pc/clock.h"

#ifdef HAVE_ZVBI
#include "zvbi_peer.h"
#endif

namespace {

using teste2e::PageFiles;
using teste2e::RowScore;
using teste2e::TextRow;

constexpr int kPacketSize = 42;
constexpr int kPacketsPerField = 16;
constexpr int64_t kPlayedSeconds = 240;
constexpr int64_t kPackets = kPlayedSeconds * 50 * kPacketsPerField;
constexpr double kRates[] = {1e-4, 3e-4, 1e-3};
uint64_t g_seed = 26;  // of the bit errors; a second argument sets it
constexpr int kShownPage = 0x104;

// The recording looped to 240 s of packets.
std::string LoopedRecording() {
  std::ifstream in(std::string(BENCH_TEST_DATA) + "/bbc1-ceefax-2006-01-22.t42", std::ios::binary);
  const std::string once((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string looped;
  if (once.size() < kPacketSize) return looped;
  while (looped.size() < size_t(kPackets) * kPacketSize) looped += once;
  looped.resize(size_t(kPackets) * kPacketSize);
  return looped;
}

std::string Damaged(const std::string& clean, double rate) {
  std::string damaged = clean;
  air::Noise noise(g_seed);
  air::PacketBytes packet;
  for (size_t at = 0; at < damaged.size(); at += kPacketSize) {
    std::copy_n(damaged.begin() + ptrdiff_t(at), kPacketSize, packet.begin());
    noise.Corrupt(packet, rate);
    std::copy(packet.begin(), packet.end(), damaged.begin() + ptrdiff_t(at));
  }
  return damaged;
}

struct Capture {
  PageFiles files;
  std::set<TextRow> everHeld;
};

// The capture program's window and thread on the whole chain, the packets played once.
Capture Receive(const std::string& packets, TReceptionMode reception) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("reception_bench_" + std::to_string(getpid()) + ".t42"))
                               .string();
  std::ofstream(path, std::ios::binary) << packets;
  Capture capture;
  {
    teste2e::Chain chain({"t42once:" + path, 0, 1, TMagazineMode::Auto, reception});
    if (chain.OpenResult() == 0) {
      chain.player->onWrite = [&](int page, const std::string& text) {
        teste2e::AddRows(page, text, capture.everHeld);
      };
      chain.player->Play(kPlayedSeconds * 1000);
      capture.files = chain.player->files;
    } else {
      std::printf("  the card did not open: %d\n", chain.OpenResult());
    }
  }
  std::filesystem::remove(path);
  return capture;
}

#ifdef HAVE_ZVBI
Capture ReceiveByZvbi(const std::string& packets) {
  Capture capture;
  benchpeer::ZvbiCache cache;
  cache.onPage = [&](int page, const std::string& text) {
    teste2e::AddRows(page, text, capture.everHeld);
  };
  std::vector<const uint8_t*> frame;
  const auto* bytes = reinterpret_cast<const uint8_t*>(packets.data());
  for (size_t at = 0; at < packets.size(); at += kPacketSize) {
    frame.push_back(bytes + at);
    if (frame.size() == 2 * kPacketsPerField) {
      cache.Frame(frame);
      frame.clear();
    }
  }
  capture.files = cache.Files();
  return capture;
}
#endif

struct Row {
  const char* name;
  std::vector<RowScore> scores;  // one per rate
};

void PrintTable(const std::vector<Row>& rows, size_t cleanRows) {
  std::printf("\n  %zu rows of text in the clean page files; bit error rate:\n", cleanRows);
  std::printf("  %-28s", "");
  for (double rate : kRates) std::printf("  %12.0e", rate);
  std::printf("\n  rows kept\n");
  for (const Row& row : rows) {
    std::printf("    %-26s", row.name);
    for (const RowScore& s : row.scores) std::printf("  %10.2f %%", 100 * s.KeptShare());
    std::printf("\n");
  }
  std::printf("  rows shown garbled or stale\n");
  for (const Row& row : rows) {
    std::printf("    %-26s", row.name);
    for (const RowScore& s : row.scores) std::printf("  %10.3f %%", 100 * s.ForeignShare());
    std::printf("\n");
  }
}

// The targets of mended reception, one line each; false when one is not met.
bool CheckTargets(const std::vector<RowScore>& mend) {
  const double keep[] = {0.999, 0.999, 0.99}, foreign[] = {0.0005, 0.0005, 0.001};
  bool met = true;
  std::printf("\n  targets of RECEPTION=mend\n");
  for (size_t i = 0; i < mend.size(); ++i) {
    const bool kept = mend[i].KeptShare() >= keep[i];
    const bool clean = mend[i].ForeignShare() <= foreign[i];
    std::printf("    %.0e: kept >= %.1f %% %s, garbled or stale <= %.2f %% %s\n", kRates[i],
                100 * keep[i], kept ? "met" : "NOT MET", 100 * foreign[i],
                clean ? "met" : "NOT MET");
    met = met && kept && clean;
  }
  return met;
}

// Lines of one page file (its first subpage) under a heading.
void ShowPage(const char* heading, const PageFiles& files) {
  std::printf("\n  page %03X, %s:\n", kShownPage, heading);
  const auto it = files.find(kShownPage);
  if (it == files.end()) {
    std::printf("    (no file)\n");
    return;
  }
  size_t at = 0;
  for (int line = 0; line < 24 && at < it->second.size(); ++line) {
    const size_t end = it->second.find("\r\n", at);
    std::printf("    |%-40s|\n", it->second.substr(at, end - at).c_str());
    at = end + 2;
  }
}

bool RecordingReception() {
  const std::string clean = LoopedRecording();
  if (clean.empty()) {
    std::printf("  the recording is missing\n");
    return false;
  }
  std::printf(
      "The 2006 recording, %lld s looped (three passes), MAGAZINES=auto, TEXT=czech, bit errors "
      "seeded %llu:\n",
      static_cast<long long>(kPlayedSeconds), static_cast<unsigned long long>(g_seed));
  const Capture reference = Receive(clean, TReceptionMode::Strict);
#ifdef HAVE_ZVBI
  const Capture peerReference = ReceiveByZvbi(clean);
#endif
  std::vector<Row> rows = {{"our page files, strict", {}}, {"our page files, mend", {}}};
#ifdef HAVE_ZVBI
  rows.push_back({"libzvbi's page cache", {}});
#endif
  for (double rate : kRates) {
    const std::string damaged = Damaged(clean, rate);
    const Capture strict = Receive(damaged, TReceptionMode::Strict);
    const Capture mend = Receive(damaged, TReceptionMode::Mend);
    rows[0].scores.push_back(teste2e::Score(reference.files, reference.everHeld, strict.files));
    rows[1].scores.push_back(teste2e::Score(reference.files, reference.everHeld, mend.files));
#ifdef HAVE_ZVBI
    const Capture peer = ReceiveByZvbi(damaged);
    rows[2].scores.push_back(
        teste2e::Score(peerReference.files, peerReference.everHeld, peer.files));
#endif
    if (rate == kRates[2]) {
      ShowPage("clean", reference.files);
      ShowPage("bit error rate 1e-3, strict", strict.files);
      ShowPage("bit error rate 1e-3, mend", mend.files);
    }
  }
#ifndef HAVE_ZVBI
  std::printf(
      "\n  libzvbi (pkg-config zvbi-0.2) was not found when this was built: no peer "
      "column (make bench installs libzvbi-dev)\n");
#endif
  PrintTable(rows, rows[1].scores.empty() ? 0 : rows[1].scores[0].rows);
  return CheckTargets(rows[1].scores);
}

// The built-in service for half an hour, ending 30 s into a minute, so that every page
// has been received since it last changed.
PageFiles BuiltinHalfHour(double noise, uint64_t seed, TReceptionMode reception) {
  teste2e::Chain chain({"builtin", noise, seed, TMagazineMode::Serial, reception});
  if (chain.OpenResult() != 0) return {};
  constexpr int64_t kMinuteUs = 60 * 1000000ll;
  const int64_t bootLocal = pc::BootLocalMicros();
  int64_t end = bootLocal + 30 * kMinuteUs;
  end += (kMinuteUs + 30 * 1000000ll - end % kMinuteUs) % kMinuteUs;
  chain.player->Play((end - bootLocal) / 1000);
  return chain.player->files;
}

bool BuiltinWithNoise() {
  std::printf("\nThe built-in service, half an hour, the card's Noise=0.001, RECEPTION=mend:\n");
  const PageFiles clean = BuiltinHalfHour(0, 1, TReceptionMode::Strict);
  bool all = !clean.empty();
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    const PageFiles noisy = BuiltinHalfHour(1e-3, seed, TReceptionMode::Mend);
    int equal = 0;
    for (const auto& [page, text] : clean) equal += noisy.count(page) && noisy.at(page) == text;
    const bool same = equal == int(clean.size()) && noisy.size() == clean.size();
    std::printf("  seed %llu: %d of %zu page files as the clean run's (%zu files)  %s\n",
                static_cast<unsigned long long>(seed), equal, clean.size(), noisy.size(),
                same ? "met" : "NOT MET");
    for (const auto& [page, text] : noisy)
      if (!clean.count(page) || clean.at(page) != text)
        std::printf("    page %03X differs:\n%s\n", page, text.c_str());
    all = all && same;
  }
  return all;
}

}  // namespace

// With "recording" or "builtin" as its argument, only that part runs; after "recording",
// a number seeds its bit errors.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (argc > 2) g_seed = std::strtoull(argv[2], nullptr, 10);
  bool met = true;
  if (only.empty() || only == "recording") met = RecordingReception() && met;
  if (only.empty() || only == "builtin") met = BuiltinWithNoise() && met;
  return met ? 0 : 1;
}
