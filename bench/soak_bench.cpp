// A day of the capture program in virtual time, as a user leaves it running: the built-in
// service on two channels with reception noise, a retune from one to the other every hour,
// and the output folder unwritable for one hour in the middle of the day (a file stands
// in its place, so that even a program run by root cannot write there).
//
// Memory: the program's resident size after the first hour and at the end of the day, which
// must be no higher (a few per cent are allowed for the allocator's own slack).
// Page files: at the end of the day every page file must be as the station last sent it.
// The reference is a second, noise-free run on the channel the day ends on, which boots half
// an hour before the day's end and ends at the same moment of the machine's clock: the
// built-in service's pages follow that clock, so both runs must end with the same files.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"

namespace {

constexpr double kHour = 3600;
constexpr const char* kChannels[] = {"49.75", "55.25"};
constexpr const char* kAir = "49.75=builtin\n55.25=builtin\n";
// A bit error rate at which a few packets in a thousand are damaged.
constexpr const char* kNoisyCard = "Base=0xD0000\nIRQ=10\nNoise=0.0005\nSeed=21\n";
constexpr const char* kReferenceStart = "2026-12-17 07:30:00";  // half an hour before the end

std::string Ini(const char* channel) {
  return std::string("[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=") + channel + "\n";
}

// Seconds of the machine's clock in a headless line's stamp "[hh:mm:ss.mmm]".
double Stamp(const std::smatch& m) {
  return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stod(m[3]);
}

// When the main window first showed: the card has started and capture begins.
double CaptureStart(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(R"(\[(\d+):(\d+):(\d+\.\d+)\] Teletext Skimlo \|)")))
    return -1;
  return Stamp(m);
}

// The machine's time of the last line the running program printed; -1 before the first.
double LastStamp(const std::string& outFile) {
  std::ifstream in(outFile, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  if (size <= 0) return -1;
  const std::streamoff from = size > 4096 ? size - 4096 : 0;
  in.seekg(from);
  std::string tail(size_t(size - from), '\0');
  in.read(tail.data(), std::streamsize(tail.size()));
  static const std::regex stamp(R"(\[(\d+):(\d+):(\d+\.\d+)\])");
  double last = -1;
  for (std::sregex_iterator it(tail.begin(), tail.end(), stamp), end; it != end; ++it)
    last = Stamp(*it);
  return last;
}

// Resident memory of a process in MB; -1 once it is gone.
double ResidentMB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return -1;
}

// The retunes of the day: one an hour, alternating between the two channels.
std::string RetuneScript(int retunes) {
  std::string script;
  for (int i = 1; i <= retunes; ++i)
    script += "wait 3600000; click sbTuner; type edFreq " + std::string(kChannels[i % 2]) +
              "; key enter; ";
  return script;
}

}  // namespace

int main() {
  std::printf("ttxskimlo, a day of the built-in service in virtual time:\n");
  capturetest::ProgramSetup day({.card = kNoisyCard, .air = kAir}, "virtual", Ini(kChannels[0]));
  const double start = CaptureStart(day.Run({"--run-for", "0"}).out);
  if (start < 0) {
    std::printf("  the card did not start\n");
    return 1;
  }
  const int retunes = 23;
  const char* lastChannel = kChannels[retunes % 2];
  const pid_t pid =
      day.Start({"--run-for", std::to_string(start + 24 * kHour), "--do", RetuneScript(retunes)});
  const auto began = std::chrono::steady_clock::now();

  // Follows the machine's clock through the program's output.
  const std::string pages = day.pages().substr(0, day.pages().size() - 1);
  const std::string away = pages + ".away";
  double afterFirstHour = -1, atEnd = -1;
  std::vector<double> hourly;  // resident memory as each hour of the day began
  enum { Writable, Blocked, Restored } folder = Writable;
  for (;;) {
    const double mb = ResidentMB(pid);
    if (mb < 0) break;
    const double now = LastStamp(day.dir() + "out.txt") - start;
    if (afterFirstHour < 0 && now >= kHour) afterFirstHour = mb;
    if (now >= double(hourly.size()) * kHour && hourly.size() < 24) hourly.push_back(mb);
    if (now >= 23.9 * kHour) atEnd = mb;
    if (folder == Writable && now >= 11.5 * kHour) {
      std::filesystem::rename(pages, away);
      std::ofstream(pages) << "not a folder\n";
      folder = Blocked;
    } else if (folder == Blocked && now >= 12.5 * kHour) {
      std::filesystem::remove(pages);
      std::filesystem::rename(away, pages);
      folder = Restored;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const capturetest::ProgramResult run = day.Wait(pid);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const std::map<std::string, std::string> files = day.Files();

  capturetest::ProgramSetup reference({.air = kAir}, "virtual", Ini(lastChannel), kReferenceStart);
  reference.Run({"--run-for", std::to_string(start + kHour / 2)});
  const std::map<std::string, std::string> expected = reference.Files();
  int differing = 0;
  for (const auto& [name, text] : expected) {
    const auto it = files.find(name);
    if (it == files.end() || it->second != text) {
      ++differing;
      std::printf("  %s: %s\n", name.c_str(), it == files.end() ? "missing" : "differs");
    }
  }
  for (const auto& [name, text] : files)
    if (!expected.count(name)) {
      ++differing;
      std::printf("  %s: not on air any more\n", name.c_str());
    }

  std::printf("  resident memory (MB) as each hour began:");
  for (double mb : hourly) std::printf(" %.1f", mb);
  std::printf("\n");
  const bool memoryKept = atEnd >= 0 && afterFirstHour > 0 && atEnd <= afterFirstHour * 1.05;
  std::printf(
      "  %.1f s for 24 h (%d retunes, folder blocked 11:30 to 12:30), exit code %d%s\n"
      "  resident memory: %.1f MB after the first hour, %.1f MB at the end (%s), peak %.1f MB\n"
      "  page files: %zu, %d not as the station last sent them (reference: %zu files)\n",
      wall, retunes, run.exitCode, folder == Restored ? "" : " (the folder was never blocked)",
      afterFirstHour, atEnd, memoryKept ? "kept" : "GREW", run.usage.ru_maxrss / 1024.0,
      files.size(), differing, expected.size());
  return run.exitCode == 0 && folder == Restored && memoryKept && differing == 0 ? 0 : 1;
}
