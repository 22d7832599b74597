// The emulated PC of this process: its profile, clock and scheduler, ISA bus, registry and
// the parts its profile names (pc/part.h), each loaded from its library at boot. It boots
// when a program first needs it, from the profile named by VORNAK_MACHINE or else
// machine.ini beside the program file, and shuts down when the program ends. Tests boot
// one of their own (see pc/testing/virtual_machine.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pc/isa_bus.h"
#include "pc/part.h"
#include "pc/process.h"
#include "pc/profile.h"
#include "pc/regedit.h"

namespace pc {

class Machine;

namespace detail {
class Scheduler;
class Watchdog;
struct Namespace;  // devices.cpp
struct DebugLog;   // debug_output.cpp
// The running machine; read by every platform call, so the look goes inline.
extern std::atomic<Machine*> g_running_machine;
}  // namespace detail

class Machine {
 public:
  // The running machine; boots one from the default profile when none runs.
  static Machine& Get() {
    if (Machine* machine = Running()) [[likely]]
      return *machine;
    return BootDefault();
  }
  // The running machine or nullptr.
  static Machine* Running() { return detail::g_running_machine.load(std::memory_order_acquire); }
  // Which parts a boot brings up: those the profile names, or none (the PC alone, for
  // tests of the PC and of the Win32 calls themselves).
  enum class Parts { Named, None };
  // Boots from the given profile. A fault in the profile stops the program with
  // "FILE:LINE: problem".
  static void Boot(const std::string& profile_path, Parts parts = Parts::Named);
  // Tears the running machine down: the devices the program left open are closed, then the
  // parts shut down in reverse order. In virtual mode, threads that still run are a fault
  // and abort with a list of them.
  static void Shutdown();
  // Where the default profile is looked for.
  static std::string DefaultProfilePath();

  const Profile& profile() const { return profile_; }
  ClockMode mode() const { return profile_.clock(); }
  int64_t boot_local_micros() const { return boot_local_micros_; }
  IsaBus& bus() { return bus_; }
  // The registry read from the profile's Registry= file; empty when it names none.
  const Registry& registry() const { return registry_; }
  detail::Scheduler& scheduler() { return *scheduler_; }

  // The program's process, built at boot.
  Process& process() { return *process_; }
  // The names user mode opens and the devices open on them (pc/devices.h).
  detail::Namespace& names() { return *names_; }
  detail::DebugLog& debug_log() { return *debug_log_; }

  // The instance of the booted part of this kind (while it boots, shuts down and in
  // between), or nullptr when the machine has none.
  template <class T>
  T* Find(const PartKind& kind) {
    // Last booted first: the operating system, which its calls look up all the time.
    for (size_t i = running_count_.load(std::memory_order_acquire); i-- > 0;) {
      Part* part = running_[i].load(std::memory_order_acquire);
      if (part && &part->kind() == &kind) return static_cast<T*>(part);
    }
    return nullptr;
  }

  ~Machine();

 private:
  // Get's way when no machine runs: boots one from the default profile.
  static Machine& BootDefault();
  explicit Machine(Profile profile);
  void BootParts();
  void ShutdownParts();

  Profile profile_;
  Registry registry_;
  int64_t boot_local_micros_ = 0;
  IsaBus bus_;
  std::unique_ptr<detail::Scheduler> scheduler_;
  std::unique_ptr<detail::Watchdog> watchdog_;
  std::vector<PartDescription> parts_;  // in boot order
  std::unique_ptr<detail::Namespace> names_;
  std::unique_ptr<detail::DebugLog> debug_log_;
  std::unique_ptr<Process> process_;
  // The booted parts' instances, in boot order. Platform calls on any thread look parts
  // up, so the instances are published in a fixed table; the booting thread alone changes
  // it.
  static constexpr size_t kMaxParts = 16;
  std::vector<std::unique_ptr<Part>> owned_;
  std::atomic<Part*> running_[kMaxParts] = {};
  std::atomic<size_t> running_count_{0};
};

}  // namespace pc
