// The capture program as a whole, as a user runs it (headless, its own process):
// - an hour of the 2006 recording, looped, in virtual time with the page files on disk:
//   packets per second, and the peak memory with an output folder that can be written
//   and with one that cannot (every write fails, the changes wait); with MAGAZINES=auto,
//   without and with the pages' pictures (HTML=1);
// - a minute of the built-in service on the real clock: the share of a core it takes.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "parity_floor.h"
#include "program_run.h"

namespace {

const std::string kRecording = std::string(BENCH_TEST_DATA) + "/bbc1-ceefax-2006-01-22.t42";
constexpr int kPacketsPerSecond = 50 * 16;  // a field every 20 ms, 16 packets each

// When the main window first showed, in seconds of the machine's clock: the card has
// started and capture begins.
double CaptureStart(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(R"(\[(\d+):(\d+):(\d+\.\d+)\] Teletext Skimlo \|)")))
    return -1;
  return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stod(m[3]);
}

// A new folder in the machine's memory file system, or "" when it has none.
std::string MemoryFolder() {
  std::string pattern = "/dev/shm/ttxskimlo-XXXXXX";
  return std::filesystem::is_directory("/dev/shm") && mkdtemp(pattern.data()) ? pattern : "";
}

double CpuSeconds(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string RecordingBytes() {
  std::ifstream in(kRecording, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `outputDir` is OUTPUTDIR; %PAGES% stands for a folder beside the program (on disk).
// `keys` are more GENERAL keys, one a line. Returns the processor seconds it took.
double HourOfRecording(const char* folder, const std::string& outputDir, double floor,
                       const std::string& keys = "") {
  capturetest::ProgramSetup setup(
      {.air = "49.75=t42:" + kRecording + "\n"}, "virtual",
      "[GENERAL]\nOUTPUTDIR=" + outputDir + "\n" + keys + "[VARS]\nFREQUENCE=49.75\n");
  // The card's start-up takes a few seconds of the machine's clock; an hour follows it.
  const double start = CaptureStart(setup.Run({"--run-for", "0"}).out);
  const capturetest::ProgramResult run = setup.Run({"--run-for", std::to_string(start + 3600)});
  const double packets = 3600.0 * kPacketsPerSecond;
  const double cpu = CpuSeconds(run.usage);
  std::printf(
      "  %-22s %.2f M packets in %.2f s (%.2f s of processor): %.2f M packets/s "
      "(%.2f M per processor second), peak memory %.1f MB%s\n",
      folder, packets / 1e6, run.wallSeconds, cpu, packets / run.wallSeconds / 1e6,
      packets / cpu / 1e6, run.usage.ru_maxrss / 1024.0,
      run.exitCode == 0 && start > 0 ? "" : "  (the run failed)");
  benchfloor::PrintRate("  per processor second:", packets / cpu, 3e6, floor);
  return cpu;
}

// The processor time of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / sysconf(_SC_CLK_TCK);
}

void MinuteLive(double floor) {
  capturetest::ProgramSetup setup({}, "real",
                                  "[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=49.75\n");
  const pid_t pid = setup.Start({"--run-for", "120"});
  while (CaptureStart(setup.OutputSoFar()) < 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double before = CpuSeconds(pid);
  const auto from = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(60));
  const double used = CpuSeconds(pid) - before;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  kill(pid, SIGTERM);
  setup.Wait(pid);
  std::printf(
      "  live, headless:      %.2f s of processor in %.1f s: %.2f %% of a core, %zu files\n", used,
      wall, 100 * used / wall, setup.Files().size());
  std::printf("  %-20s target below 1 %% of a core: %s  floor %.5f %% (parity of %d packets/s)\n",
              "", 100 * used / wall < 1 ? "met" : "not met", 100.0 * kPacketsPerSecond / floor,
              kPacketsPerSecond);
}

}  // namespace

// The pictures of the pages beside their files cost at most half as much again. One pair
// of runs swings by a quarter on a shared disk, so three pairs run in turn and their
// median ratio is the figure.
void WithAndWithoutPictures(double floor) {
  std::vector<double> ratios;
  for (int pair = 0; pair < 3; ++pair) {
    const double text = HourOfRecording("MAGAZINES=auto:", "%PAGES%", floor, "MAGAZINES=auto\n");
    const double pictures =
        HourOfRecording("auto, HTML=1:", "%PAGES%", floor, "MAGAZINES=auto\nHTML=1\n");
    ratios.push_back(pictures / text);
  }
  std::printf("  %-22s %.2f %.2f %.2f times the processor time without",
              "pictures (HTML=1):", ratios[0], ratios[1], ratios[2]);
  std::sort(ratios.begin(), ratios.end());
  std::printf(", median %.2f: target at most 1.5: ", ratios[1]);
  std::printf("%s\n", ratios[1] <= 1.5 ? "met" : "not met");
}

// `--live` runs only the minute on the real clock, `--pictures` only the hours with
// MAGAZINES=auto without and with pictures.
int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string only = argc > 1 ? argv[1] : "";
  const double floor = benchfloor::ParityFloor(RecordingBytes(), 3600 * kPacketsPerSecond);
  if (only == "--live") {
    MinuteLive(floor);
    return 0;
  }
  std::printf("ttxskimlo, an hour of the 2006 recording in virtual time, with page files:\n");
  if (only == "--pictures") {
    WithAndWithoutPictures(floor);
    return 0;
  }
  HourOfRecording("on disk:", "%PAGES%", floor);
  const std::string memory = MemoryFolder();
  if (!memory.empty()) HourOfRecording("in memory (tmpfs):", memory + "/", floor);
  HourOfRecording("folder not writable:", "%PAGES%missing/", floor);
  WithAndWithoutPictures(floor);
  if (!memory.empty()) std::filesystem::remove_all(memory);
  std::printf("ttxskimlo capturing the built-in service on the real clock for a minute:\n");
  MinuteLive(floor);
  return 0;
}
