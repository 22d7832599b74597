// The kernel's own records behind the objects that drivers see, and the per-machine state
// that ties them together (internal to ntoskrnl).
#pragma once

#include <ntddk.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nt/kernel.h"
#include "pc/devices.h"
#include "pc/isa_bus.h"
#include "pc/machine.h"
#include "pc/part.h"
#include "pc/published_table.h"
#include "pc/thread.h"
#include "pc/thread_local_value.h"
#include "pc/wait.h"

namespace nt::detail {
struct DriverImage;
}

// A connected interrupt: the card's line, the routine and the lock it runs under (the one
// KeSynchronizeExecution takes).
struct _KINTERRUPT {
  std::mutex lock;
  PKSERVICE_ROUTINE routine = nullptr;
  PVOID context = nullptr;
  KIRQL irql = 0;
  KIRQL synchronize_irql = 0;
  int line = -1;
  nt::detail::DriverImage* driver = nullptr;
};

namespace nt::detail {

struct DriverImage;
struct DeviceRec;

// A loaded driver: its image and the driver object the kernel hands it.
struct DriverImage {
  std::string service;
  std::string image_path;
  void* module = nullptr;  // dlopen handle
  DRIVER_OBJECT object{};
  std::u16string registry_path;
  std::u16string driver_name;
};

// The I/O manager's record of one request, reached through IRP::KernelPrivate.
struct IrpRecord {
  std::atomic<int> completions{0};
  std::atomic<bool> done{false};
  bool caller_waits = false;
};

// Behind an _IO_TIMER.
struct IoTimerRec {
  PDEVICE_OBJECT device = nullptr;
  DriverImage* driver = nullptr;
  PIO_TIMER_ROUTINE routine = nullptr;
  PVOID context = nullptr;
  std::atomic<bool> started{false};
};

// Behind a DEVICE_OBJECT: the object lives (with its extension) as long as this record,
// which open handles share.
struct DeviceRec {
  std::string name;  // "\Device\Tele"; empty for an unnamed device
  DriverImage* driver = nullptr;
  std::vector<uint8_t> storage;  // DEVICE_OBJECT followed by the extension
  PDEVICE_OBJECT object = nullptr;
  std::atomic<bool> deleted{false};
  std::atomic<int> pending{0};  // requests marked pending and not yet completed
  std::atomic<int> handles{0};  // opened from user mode and not yet closed
  std::mutex queue_mu;          // the device queue
  std::deque<PIRP> queue;
  std::unique_ptr<IoTimerRec> timer;
};

// Behind a named KEVENT; user mode opens it by name and waits on it.
struct EventRec : pc::Waitable {
  KEVENT event{};
  std::string name;  // in \BaseNamedObjects, lower case
  std::atomic<long> state{0};
  std::atomic<uint64_t> pulses{0};  // grows at every set, so that a pulse wakes waiters
  int kernel_handles = 0;           // under Kernel::mu

  uint64_t Releases() const override { return pulses.load(); }
  bool Signalled() const override { return state.load() != 0; }
};

// One entry of the object namespace.
struct NamedObject {
  enum class Kind { Device, Link, Event } kind;
  std::string display;  // as created
  std::shared_ptr<DeviceRec> device;
  std::string link_target;  // lower case
  std::shared_ptr<EventRec> event;
};

// A mapping of a bus window into system space.
struct Mapping {
  uintptr_t va = 0;
  size_t size = 0;
  uint32_t physical = 0;
  // The card's window that holds the whole range, as the bus was laid out when it was
  // mapped (`layout`): register accesses go straight to it while the layout stays.
  pc::IsaWindow* window = nullptr;
  uint32_t window_offset = 0;
  uint64_t layout = 0;
};

// A claim in the resource map. As on NT it outlives its device object: only the driver's
// report of an empty list withdraws it.
struct Claim {
  const void* owner = nullptr;    // the device object; nullptr for a claim of the profile
  DriverImage* driver = nullptr;  // the driver that made it
  bool memory = false;
  uint64_t start = 0, length = 0;  // memory
  uint32_t level = 0;              // interrupt
};

// The kernel's state, by service family. Each family keeps its own lock; none takes
// another family's lock while it holds its own, except where a family says so.

// Object manager and I/O manager: the loaded drivers, the object namespace and the kernel
// handles, under one lock because a name, its device and its driver change together.
struct ObjectTables {
  std::mutex mu;
  std::vector<std::unique_ptr<DriverImage>> drivers;
  std::map<std::string, NamedObject> names;  // by lower-case path
  struct KernelHandle {
    std::shared_ptr<EventRec> event;
    DriverImage* owner;
  };
  std::map<uintptr_t, KernelHandle> handles;
  uintptr_t next_handle = 0x80000004;
  // The resource map's claims share the lock: a claim names its device object.
  std::vector<Claim> claims;
  pc::WaitQueue io_done{"completion of a pending request"};
  pc::WaitQueue handles_closed{"the last handle of a driver's device to close"};
};

// Memory manager and HAL: the card windows mapped into system space.
struct WindowMappings {
  pc::IsaBus* bus = nullptr;
  std::mutex map_mu;  // changes of the window mappings; register accesses read them unlocked
  pc::PublishedTable<Mapping> mappings;
};

// HAL: the interrupt lines and what is connected to them.
struct InterruptLines {
  std::atomic<PKINTERRUPT> lines[16] = {};
  std::mutex line_mu[16];  // held while an interrupt of the line is serviced
  // Lines a driver connected at some time since boot, and lines whose interrupts nobody
  // handled and that were said so.
  std::atomic<bool> line_connected_ever[16] = {};
  std::atomic<bool> line_unhandled_said[16] = {};
};

// Kernel: the DPC queue and the thread that drains it.
struct DpcQueue {
  // Through pc::StandInGuard: only emulated threads queue and run DPCs.
  std::mutex dpc_mu;  // the DPC queue
  std::deque<PKDPC> dpcs;
  std::mutex dpc_run_mu;  // held while DPC routines run: one at a time, as on one processor
  // Wall clock: interrupts being serviced, each of which runs the queued DPCs when done; a
  // DPC queued meanwhile leaves the DPC thread asleep.
  std::atomic<int> interrupts_in_service{0};
  pc::WaitQueue dpc_wake{"DPC queue"};
  std::unique_ptr<pc::Thread> dpc_thread;
};

// I/O manager: the I/O timers and the thread that ticks them.
struct IoTimers {
  std::mutex timer_mu;  // the I/O timers
  std::vector<IoTimerRec*> timers;
  pc::WaitQueue timer_wake{"I/O timer tick"};
  std::unique_ptr<pc::Thread> timer_thread;
};

// The kernel debugger's output.
struct DebugPort {
  std::mutex dbg_mu;
  std::string debug_output;
  std::string debug_log_path;
  bool debug_log_failed = false;  // said once on stderr, then the log is left alone
};

// The driver verifier's findings.
struct VerifierFindings {
  std::mutex verifier_mu;
  std::vector<std::string> findings;
};

// The kernel of one machine, a part of it (pc/part.h): it starts the system's services
// once the machine holds it and unloads the drivers as it goes.
struct Kernel : pc::Part,
                ObjectTables,
                WindowMappings,
                InterruptLines,
                DpcQueue,
                IoTimers,
                DebugPort,
                VerifierFindings {
  Kernel();
  ~Kernel() override;
  void Start() override;

  std::atomic<bool> stopping{false};  // the kernel's threads end
};

// The kernel of the running machine; fatal when no NT machine runs.
// Every kernel call looks its kernel up, so the look goes inline.
extern const pc::PartKind kKernelPart;
[[noreturn]] void NoKernel();
inline Kernel* KernelIfRunning() {
  pc::Machine* machine = pc::Machine::Running();
  return machine ? machine->Find<Kernel>(kKernelPart) : nullptr;
}
inline Kernel& K() {
  Kernel* k = KernelIfRunning();
  if (!k) [[unlikely]]
    NoKernel();
  return *k;
}

// Lower-case ASCII copies and conversions of kernel names.
std::string Lower(std::string text);
std::string Narrow(PCUNICODE_STRING text);
std::string Narrow(const std::u16string& text);
std::u16string Widen(const std::string& text);

// What the kernel keeps per emulated thread (in virtual mode the platform's threads share
// one host thread). Every call into a driver and most kernel calls ask for it, so the look
// goes inline, and a thread's values stay where they are for its life, so a caller that
// needs both looks them up once.
struct KernelThread {
  KIRQL irql = PASSIVE_LEVEL;
  DriverImage* driver = nullptr;  // whose code the thread runs
};
extern pc::ThreadLocal<KernelThread> t_kernel_thread;
inline KernelThread& CurrentKernelThread() {
  return t_kernel_thread.Get();
}

// The driver whose code the calling thread runs (set around every call into a driver).
inline DriverImage* CurrentDriver() {
  return CurrentKernelThread().driver;
}
// The calling thread's current driver, where it is kept: a guard that changes it on entry
// and restores it on exit looks it up once.
inline DriverImage*& CurrentDriverSlot() {
  return CurrentKernelThread().driver;
}
class CallingDriver {
 public:
  explicit CallingDriver(DriverImage* driver) : CallingDriver(CurrentDriverSlot(), driver) {}
  // For a caller that has looked the slot up already.
  CallingDriver(DriverImage*& slot, DriverImage* driver) : slot_(slot), saved_(slot_) {
    slot_ = driver;
  }
  ~CallingDriver() { slot_ = saved_; }
  CallingDriver(const CallingDriver&) = delete;
  CallingDriver& operator=(const CallingDriver&) = delete;

 private:
  DriverImage*& slot_;
  DriverImage* saved_;
};

// IRQL of the calling thread, and where it is kept (which stays for the thread's life).
inline KIRQL& CurrentIrqlSlot() {
  return CurrentKernelThread().irql;
}
inline KIRQL CurrentIrql() {
  return CurrentIrqlSlot();
}
inline void SetIrql(KIRQL irql) {
  CurrentIrqlSlot() = irql;
}
class AtIrql {
 public:
  explicit AtIrql(KIRQL irql) : AtIrql(CurrentIrqlSlot(), irql) {}
  // For a caller that has looked the slot up already.
  AtIrql(KIRQL& slot, KIRQL irql) : slot_(slot), saved_(slot_) { slot_ = irql; }
  ~AtIrql() { slot_ = saved_; }
  AtIrql(const AtIrql&) = delete;
  AtIrql& operator=(const AtIrql&) = delete;

 private:
  KIRQL& slot_;
  KIRQL saved_;
};

// Verifier: records a finding and prints it.
void Finding(const std::string& what);
// A finding when the caller of `routine` runs above `highest` (PASSIVE_LEVEL or
// DISPATCH_LEVEL), the highest IRQL at which NT allows the call.
void IrqlTooHigh(const char* routine, KIRQL highest);
inline void CheckIrql(const char* routine, KIRQL highest) {
  if (CurrentIrql() > highest) [[unlikely]]
    IrqlTooHigh(routine, highest);
}
// Checks run when a driver's start-up failed or it was unloaded: nothing of it remains.
void VerifyNothingLeft(DriverImage& driver, const char* when);

// Planned failures (nt/faults.h); true when this call of `routine` is to fail.
bool ShouldFail(const char* routine);

// Stand-in tracing to stderr, switched on by naming nt in VORNAK_TRACE.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// What a driver asks of a call that this kernel does not do: said on stderr, once per call.
void Unsupported(const char* routine, const std::string& what);

// The device a name of the namespace leads to (following links); nullptr when none.
std::shared_ptr<DeviceRec> FindDevice(const std::string& path);
// The event \BaseNamedObjects\NAME for user mode; nullptr and *error when there is none.
std::shared_ptr<pc::Waitable> ResolveNamedEvent(const std::string& name, uint32_t* error);

// Pieces of boot and shutdown kept in the files of their family.
void StartKernelThreads(Kernel& k);
void StopKernelThreads(Kernel& k);
void DispatchInterrupt(int line);
// Runs the queued DPCs on the calling thread, one after another.
void RunQueuedDpcs(Kernel& k);
void InstallDeviceResolver();
void ReadProfileClaims(Kernel& k);
void FreeDriverPool(DriverImage* driver);
// Withdraws what the driver still claims in the resource map and says what it was
// (empty when nothing).
std::string DropClaimsOf(DriverImage* driver);

}  // namespace nt::detail
