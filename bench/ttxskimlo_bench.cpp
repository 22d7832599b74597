// The capture program as a whole, as a user runs it (headless, its own process):
// - an hour of the 2006 recording, looped, in virtual time with the page files on the
//   build folder's file system: with MAGAZINES=auto, the setting for that service, packets
//   per processor second beside the whole chain's in the same mode in the same run (what
//   the program adds to the chain: its window, the page files, the file system); with the
//   default serial mode, where nearly every snapshot is a change (what the file system
//   takes); the peak memory with an output folder that can be written and with one that
//   cannot (every write fails, the changes wait); without and with the pages' pictures
//   (HTML=1);
// - a minute of the built-in service on the real clock: the share of a core it takes.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chain_run.h"
#include "file_floor.h"
#include "parity_floor.h"
#include "program_run.h"

namespace {

using benchchain::kRecording;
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

// The type of the file system that holds `path` ("ext4", "tmpfs", ...): the mount with
// the longest mount point above it.
std::string FileSystemOf(const std::string& path) {
  std::error_code ignored;
  const std::string full = std::filesystem::canonical(path, ignored).string();
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, type, rest, found = "unknown";
  size_t longest = 0;
  while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
    const bool above = full.compare(0, point.size(), point) == 0 &&
                       (point == "/" || full.size() == point.size() || full[point.size()] == '/');
    if (above && point.size() >= longest) {
      longest = point.size();
      found = type;
    }
  }
  return found;
}

// The program set up for an hour of the recording: `outputDir` is OUTPUTDIR, where
// %PAGES% stands for a folder beside the program (on the build folder's file system), and
// `keys` are more GENERAL keys, one a line. The card's start-up, a few seconds of the
// machine's clock, has run once to learn when capture begins; the hour follows it.
struct RecordingHour {
  RecordingHour(const std::string& outputDir, const std::string& keys)
      : setup({.air = "49.75=t42:" + kRecording + "\n"}, "virtual",
              "[GENERAL]\nOUTPUTDIR=" + outputDir + "\n" + keys + "[VARS]\nFREQUENCE=49.75\n"),
        start(CaptureStart(setup.Run({"--run-for", "0"}).out)) {
    // The hour itself with the headless lines a user gets by default.
    setup.detailed = false;
  }
  capturetest::ProgramResult Run() {
    return setup.Run({"--run-for", std::to_string(start + 3600)});
  }

  capturetest::ProgramSetup setup;
  const double start;  // seconds of the machine's clock; negative when it never began
};

// An hour of the recording (RecordingHour); `target` is the rate per processor second to
// reach, none when 0. Returns the processor seconds it took.
double HourOfRecording(const char* folder, const std::string& outputDir, double floor,
                       const std::string& keys = "", double target = 0) {
  RecordingHour hour(outputDir, keys);
  const capturetest::ProgramResult run = hour.Run();
  const double packets = 3600.0 * kPacketsPerSecond;
  const double cpu = CpuSeconds(run.usage);
  std::printf(
      "  %-22s %.2f M packets in %.2f s (%.2f s of processor): %.2f M packets/s "
      "(%.2f M per processor second), peak memory %.1f MB%s\n",
      folder, packets / 1e6, run.wallSeconds, cpu, packets / run.wallSeconds / 1e6,
      packets / cpu / 1e6, run.usage.ru_maxrss / 1024.0,
      run.exitCode == 0 && hour.start > 0 ? "" : "  (the run failed)");
  benchfloor::PrintRate("  per processor second:", packets / cpu, target, floor);
  return cpu;
}

// The least the file system takes for the page files an hour with `keys` replaces
// (file_floor.h), in processor seconds; -1 when it cannot be measured. The hour runs once
// more for this, unmeasured: the same profile replaces the same files, and a watch on the
// folder of a measured hour would add its own cost to the program's.
double FilesFloorOfAnHour(const std::string& keys) {
  RecordingHour hour("%PAGES%", keys);
  benchfloor::PendingFileCount pending(hour.setup.pages());
  const capturetest::ProgramResult run = hour.Run();
  const int replaced = pending.Taken();
  if (run.exitCode != 0 || hour.start < 0 || replaced <= 0) return -1;
  const double seconds =
      benchfloor::FileSystemFloor(hour.setup.pages(), hour.setup.dir() + "floor", replaced);
  if (seconds >= 0)
    std::printf(
        "  its %d page files replaced in plain system calls (make, write, close, exchange, "
        "delete): %.3f s of processor, %.0f us each\n",
        replaced, seconds, 1e6 * seconds / replaced);
  return seconds;
}

// `part` run in a child process of its own, its result handed back through a pipe. A
// program started later inherits the peak memory of this process into its own (Linux
// counts the memory a process had when it started another program), so what this process
// measures in itself must not grow it.
benchchain::Run InChild(const std::function<benchchain::Run()>& part) {
  int fds[2];
  benchchain::Run run;
  if (pipe(fds) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const benchchain::Run result = part();
    const bool written = write(fds[1], &result, sizeof result) == ssize_t(sizeof result);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  if (pid > 0 && read(fds[0], &run, sizeof run) != ssize_t(sizeof run)) run = {};
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return run;
}

// libzvbi's page cache on the hour's packets, the best of three; nothing without the
// library.
benchchain::Run Zvbi() {
  benchchain::Run best;
#ifdef HAVE_ZVBI
  best = InChild([] {
    const std::string bytes = benchchain::RecordingBytes();
    return benchchain::Best(3,
                            [&](benchchain::Run& run) { benchchain::ZvbiCache(bytes, 60, run); });
  });
#endif
  return best;
}

// MAGAZINES=auto, the best of three hours, beside the whole chain in the same mode (also
// the best of three): the program is to keep at least 0.8 of the chain's rate.
void AutoBesideChain(double floor, const benchchain::Run& zvbi) {
  const benchchain::Run chain = InChild([] {
    return benchchain::Best(
        3, [](benchchain::Run& run) { benchchain::WholeChain(60, TMagazineMode::Auto, run); });
  });
  benchfloor::PrintRate("whole chain, MAGAZINES=auto:", chain.Rate(), 0, floor);
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const double cpu =
        HourOfRecording("MAGAZINES=auto:", "%PAGES%", floor, "MAGAZINES=auto\n", 3e6);
    if (best == 0 || cpu < best) best = cpu;
  }
  const double packets = 3600.0 * kPacketsPerSecond;
  const double rate = packets / best;
  std::printf("  %-44s %7.2f M packets/s  %.2f times the chain's  target >= 0.8: %s\n",
              "the program's best, MAGAZINES=auto:", rate / 1e6, rate / chain.Rate(),
              rate >= 0.8 * chain.Rate() ? "met" : "not met");
  // A program that added nothing to the chain but its page files, written with the fewest
  // system calls, could reach this much of the chain's rate on this file system.
  const double filesFloor = FilesFloorOfAnHour("MAGAZINES=auto\n");
  if (filesFloor >= 0 && chain.Rate() > 0)
    std::printf("  %-44s %.2f times the chain's (the chain's %.3f s and the files' %.3f s)\n",
                "the most the page files leave:",
                packets / chain.Rate() / (packets / chain.Rate() + filesFloor),
                packets / chain.Rate(), filesFloor);
  benchchain::PrintBesideZvbi("the program takes",
                              {.packets = 3600.0 * kPacketsPerSecond, .cpu = best}, zvbi, 0);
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

void MinuteLive(double floor, const benchchain::Run& zvbi) {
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
  if (zvbi.Rate() > 0)
    std::printf("  %-20s libzvbi's page cache at its rate on the recording: %.5f %% of a core\n",
                "", 100.0 * kPacketsPerSecond / zvbi.Rate());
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
// MAGAZINES=auto without and with pictures, `--auto` only the hours with MAGAZINES=auto
// beside the chain.
int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string only = argc > 1 ? argv[1] : "";
  const double floor =
      InChild([] {
        return benchchain::Run{.packets = benchfloor::ParityFloor(benchchain::RecordingBytes(),
                                                                  3600 * kPacketsPerSecond)};
      }).packets;
  // The programs' folders, their page files among them, go to the build folder.
  setenv("TMPDIR", BENCH_BUILD_DIR, 1);
  const benchchain::Run zvbi = Zvbi();
  if (only == "--live") {
    MinuteLive(floor, zvbi);
    return 0;
  }
  std::printf(
      "ttxskimlo, an hour of the 2006 recording in virtual time, with page files on the build "
      "folder's file system (%s):\n",
      FileSystemOf(BENCH_BUILD_DIR).c_str());
  if (only == "--pictures") {
    WithAndWithoutPictures(floor);
    return 0;
  }
  AutoBesideChain(floor, zvbi);
  if (only == "--auto") return 0;
  HourOfRecording("MAGAZINES=serial:", "%PAGES%", floor);
  const std::string memory = MemoryFolder();
  if (!memory.empty()) HourOfRecording("in memory (tmpfs):", memory + "/", floor);
  HourOfRecording("folder not writable:", "%PAGES%missing/", floor);
  WithAndWithoutPictures(floor);
  if (!memory.empty()) std::filesystem::remove_all(memory);
  std::printf("ttxskimlo capturing the built-in service on the real clock for a minute:\n");
  MinuteLive(floor, zvbi);
  return 0;
}
