#include "pc/machine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "pc/debug_output.h"
#include "pc/device_names.h"
#include "pc/fatal.h"
#include "pc/parts.h"
#include "pc/scheduler.h"
#include "pc/watchdog.h"

namespace pc {

namespace detail {
std::atomic<Machine*> g_running_machine{nullptr};
std::atomic<uint64_t> g_running_generation{0};
void CloseOpenDevices(Machine& machine);  // devices.cpp
}  // namespace detail

namespace {

std::mutex g_boot_mu;  // serializes boot and shutdown
uint64_t g_generation = 0;

int64_t WallClockLocalMicros() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const int64_t utc_micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  return utc_micros + int64_t{local.tm_gmtoff} * 1000000;
}

// The machine shuts down as the program ends, after the static objects of the program and
// of the libraries built on this one are gone (they may still make Win32 calls as they go):
// this object is made when this library loads, before theirs, and so goes after them.
struct ShutdownAtExit {
  ~ShutdownAtExit() { Machine::Shutdown(); }
} g_shutdown_at_exit;

}  // namespace

std::string Machine::DefaultProfilePath() {
  if (const char* env = std::getenv("VORNAK_MACHINE"); env && *env) return env;
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "machine.ini";
  return (exe.parent_path() / "machine.ini").string();
}

Machine& Machine::BootDefault() {
  std::string path = DefaultProfilePath();
  {
    std::lock_guard<std::mutex> guard(g_boot_mu);
    if (Machine* machine = Running()) return *machine;
  }
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    Stop(path + ": no machine profile here (set VORNAK_MACHINE to the profile to run on)");
  Boot(path);
  return *Running();
}

Machine::Machine(Profile profile)
    : profile_(std::move(profile)),
      names_(std::make_unique<detail::Namespace>()),
      debug_log_(std::make_unique<detail::DebugLog>()) {}

Machine::~Machine() = default;

void Machine::Boot(const std::string& profile_path, Parts parts) {
  std::unique_lock<std::mutex> guard(g_boot_mu);
  if (Running()) Fatal("a machine is already running; shut it down before booting another");
  std::unique_ptr<Machine> machine;
  try {
    machine.reset(new Machine(Profile::Load(profile_path)));
    if (parts == Parts::Named) machine->parts_ = LoadParts(machine->profile_);
    std::vector<ProfileSection> sections;
    std::vector<ProfileKey> keys;
    for (const PartDescription& part : machine->parts_) {
      sections.insert(sections.end(), part.sections.begin(), part.sections.end());
      keys.insert(keys.end(), part.keys.begin(), part.keys.end());
    }
    machine->profile_.Check(sections, keys, PartElsewhere);
    std::stable_sort(
        machine->parts_.begin(), machine->parts_.end(),
        [](const PartDescription& a, const PartDescription& b) { return a.order < b.order; });
    if (!machine->profile_.registry().empty())
      machine->registry_ = Registry::Load(machine->profile_.registry());
    // After the parts' libraries, which may bring user-mode libraries with them.
    machine->process_ = std::make_unique<Process>();
  } catch (const ConfigError& error) {
    Stop(error.what());
  }
  const Profile& profile = machine->profile_;
  machine->boot_local_micros_ = profile.clock() == ClockMode::Virtual && profile.start()
                                    ? *profile.start()
                                    : WallClockLocalMicros();
  machine->scheduler_ = detail::Scheduler::ForClock(profile.clock(), ++g_generation);
  machine->scheduler_->JoinAsMain();
  if (profile.clock() == ClockMode::Virtual) {
    if (double seconds = detail::Watchdog::SecondsFromEnvironment(); seconds > 0)
      machine->watchdog_ = std::make_unique<detail::Watchdog>(*machine->scheduler_, seconds);
  }
  Machine* booted = machine.release();
  detail::g_running_generation.store(g_generation, std::memory_order_release);
  detail::g_running_machine.store(booted, std::memory_order_release);
  guard.unlock();
  try {
    booted->BootParts();
  } catch (const ConfigError& error) {
    Stop(error.what());
  }
}

void Machine::BootParts() {
  if (parts_.size() > kMaxParts) Fatal("a machine of more than 16 parts");
  owned_.reserve(parts_.size());
  for (PartDescription& part : parts_) {
    std::unique_ptr<Part> instance = part.boot ? part.boot(*this) : nullptr;
    if (!instance) continue;
    Part* raw = instance.get();
    const size_t slot = owned_.size();
    owned_.push_back(std::move(instance));
    running_[slot].store(raw, std::memory_order_release);
    running_count_.store(slot + 1, std::memory_order_release);
    raw->Start();
  }
}

void Machine::ShutdownParts() {
  // A part stays found while it shuts down: its threads and drivers call it as they end.
  while (!owned_.empty()) {
    const size_t slot = owned_.size() - 1;
    owned_.back().reset();
    owned_.pop_back();
    running_count_.store(slot, std::memory_order_release);
    running_[slot].store(nullptr, std::memory_order_release);
  }
}

void Machine::Shutdown() {
  Machine* machine = Running();
  if (!machine) return;
  detail::Scheduler& scheduler = machine->scheduler();
  detail::ThreadRec* self = scheduler.Current();
  detail::CloseOpenDevices(*machine);
  machine->ShutdownParts();
  // Threads created suspended and never resumed are dropped without running.
  for (auto& rec : scheduler.Threads()) {
    if (rec->state == detail::ThreadRec::State::Suspended) {
      scheduler.Discard(*rec);
      scheduler.Join(*rec, kForever);
    }
  }
  std::string live = scheduler.DescribeLive(self);
  if (!live.empty()) {
    if (machine->mode() == ClockMode::Virtual)
      Fatal("the machine shut down while emulated threads still run:" + live);
    // Real mode: the process ends and takes the threads with it, as Windows would; the
    // machine stays in place for them.
    std::fprintf(stderr, "emulated PC: the program ends while emulated threads still run:%s\n",
                 live.c_str());
    return;
  }
  std::lock_guard<std::mutex> guard(g_boot_mu);
  detail::g_running_machine.store(nullptr, std::memory_order_release);
  detail::g_running_generation.store(0, std::memory_order_release);
  machine->watchdog_.reset();
  machine->process_.reset();
  scheduler.ReapOsThreads();
  delete machine;
}

}  // namespace pc
