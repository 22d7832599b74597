// The emulated PC of this process: its profile, clock and scheduler, ISA bus, registry and
// the parts its profile names (pc/part.h), each loaded from its library at boot. It boots
// when a program first needs it, from the profile named by VORNAK_MACHINE or else
// machine.ini beside the program file, and shuts down when the program ends. Tests boot
// one of their own (see pc/testing/virtual_machine.h).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "pc/isa_bus.h"
#include "pc/part.h"
#include "pc/profile.h"
#include "pc/published_table.h"
#include "pc/regedit.h"

namespace pc {

class Machine;

namespace detail {
class Scheduler;
class Watchdog;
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

  // Per-machine state of a stand-in, created on first use and destroyed at shutdown after
  // the parts (in reverse order of creation). T is told apart by its type name, so it
  // must not live in an anonymous namespace.
  template <class T>
  T& State() {
    // Every platform call looks its state up: each type (in each library that asks) has a
    // slot of its own where the machine keeps what it found.
    static const size_t slot = NewStateSlot();
    if (slot < kStateSlots)
      if (void* found = state_slots_[slot].load(std::memory_order_acquire)) [[likely]]
        return *static_cast<T*>(found);
    // Most calls come from the library that made the state: the same name, by address.
    const char* const id = typeid(T).name();
    void* found = FindState(id);
    if (!found) {
      std::lock_guard<std::mutex> guard(state_mu_);
      found = FindState(id);
      if (!found) {
        auto object = std::make_shared<T>();
        found = object.get();
        states_.push_back({id, id, std::move(object)});
        PublishStates();
      }
    }
    KeepInSlot(slot, found);
    return *static_cast<T*>(found);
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
  std::vector<PartDescription> parts_;   // in boot order
  std::vector<PartDescription> booted_;  // those that booted
  struct StateEntry {
    const char* id;    // the type's name as the library that made the state has it
    std::string name;  // compared when another library asks for the same type
    std::shared_ptr<void> object;
  };
  // Every platform call looks its state up: the lookups read a published copy of the
  // table without a lock; state_mu_ serializes changes.
  struct StateLookup {
    const char* id;
    std::string name;
    void* object;
  };
  void* FindState(const char* id) const;
  static constexpr size_t kStateSlots = 64;
  static size_t NewStateSlot();
  // Keeps a state found in its slot, unless the states are going (at shutdown).
  void KeepInSlot(size_t slot, void* state);
  std::atomic<void*> state_slots_[kStateSlots] = {};
  bool dropping_states_ = false;  // with state_mu_ held
  void PublishStates();           // with state_mu_ held
  // At shutdown: destroys the states in reverse order of creation.
  void DropStates();
  std::mutex state_mu_;
  std::vector<StateEntry> states_;
  PublishedTable<StateLookup> state_lookup_;
};

}  // namespace pc
