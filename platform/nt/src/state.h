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
#include "pc/isa_bus.h"
#include "pc/thread.h"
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
  std::mutex queue_mu;           // the device queue
  std::deque<PIRP> queue;
  std::unique_ptr<IoTimerRec> timer;
};

// Behind a named KEVENT.
struct EventRec {
  KEVENT event{};
  std::string name;  // in \BaseNamedObjects, lower case
  std::atomic<long> state{0};
  std::atomic<uint64_t> pulses{0};  // grows at every set, so that a pulse wakes waiters
  pc::WaitQueue waiters{"named event"};
  int kernel_handles = 0;  // under Kernel::mu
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
};

// A claim in the resource map.
struct Claim {
  const void* owner = nullptr;  // the device object; nullptr for a claim of the profile
  bool memory = false;
  uint64_t start = 0, length = 0;  // memory
  uint32_t level = 0;              // interrupt
};

struct Kernel {
  pc::IsaBus* bus = nullptr;

  std::mutex mu;  // drivers, namespace, handles, claims
  std::vector<std::unique_ptr<DriverImage>> drivers;
  std::map<std::string, NamedObject> names;  // by lower-case path
  struct KernelHandle {
    std::shared_ptr<EventRec> event;
    DriverImage* owner;
  };
  std::map<uintptr_t, KernelHandle> handles;
  uintptr_t next_handle = 0x80000004;
  std::vector<Claim> claims;

  std::mutex map_mu;  // window mappings
  std::vector<Mapping> mappings;

  std::mutex dpc_mu;  // the DPC queue
  std::deque<PKDPC> dpcs;
  pc::WaitQueue dpc_wake{"DPC queue"};
  std::mutex timer_mu;  // the I/O timers
  std::vector<IoTimerRec*> timers;
  pc::WaitQueue timer_wake{"I/O timer tick"};
  pc::WaitQueue io_done{"completion of a pending request"};
  std::atomic<bool> stopping{false};
  std::unique_ptr<pc::Thread> dpc_thread;
  std::unique_ptr<pc::Thread> timer_thread;

  std::atomic<PKINTERRUPT> lines[16] = {};
  std::mutex line_mu[16];  // held while an interrupt of the line is serviced

  std::mutex dbg_mu;
  std::string debug_output;
  std::string debug_log_path;

  std::mutex verifier_mu;
  std::vector<std::string> findings;
};

// The kernel of the running machine; fatal when no NT machine runs.
Kernel& K();
Kernel* KernelIfRunning();

// Lower-case ASCII copies and conversions of kernel names.
std::string Lower(std::string text);
std::string Narrow(PCUNICODE_STRING text);
std::string Narrow(const std::u16string& text);
std::u16string Widen(const std::string& text);

// The driver whose code the calling thread runs (set around every call into a driver).
DriverImage* CurrentDriver();
class CallingDriver {
 public:
  explicit CallingDriver(DriverImage* driver);
  ~CallingDriver();
  CallingDriver(const CallingDriver&) = delete;
  CallingDriver& operator=(const CallingDriver&) = delete;

 private:
  DriverImage* saved_;
};

// IRQL of the calling thread.
KIRQL CurrentIrql();
void SetIrql(KIRQL irql);
class AtIrql {
 public:
  explicit AtIrql(KIRQL irql) : saved_(CurrentIrql()) { SetIrql(irql); }
  ~AtIrql() { SetIrql(saved_); }
  AtIrql(const AtIrql&) = delete;
  AtIrql& operator=(const AtIrql&) = delete;

 private:
  KIRQL saved_;
};

// Verifier: records a finding and prints it.
void Finding(const std::string& what);
// Checks run when a driver's start-up failed or it was unloaded: nothing of it remains.
void VerifyNothingLeft(DriverImage& driver, const char* when);

// Planned failures (nt/faults.h); true when this call of `routine` is to fail.
bool ShouldFail(const char* routine);

// Stand-in tracing to stderr, switched on by VORNAK_NT_TRACE=1.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Pieces of boot and shutdown kept in the files of their family.
void StartKernelThreads(Kernel& k);
void StopKernelThreads(Kernel& k);
void DispatchInterrupt(int line);
void InstallDeviceResolver();
void ReadProfileClaims(Kernel& k);
void FreeDriverPool(DriverImage* driver);
void DropClaims(const void* owner);

}  // namespace nt::detail
