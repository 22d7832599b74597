// The HAL: ISA bus 0's addresses and interrupt vectors, mapping of device windows into
// system space, register access, and connected interrupts.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/clock.h"
#include "pc/stand_in_guard.h"
#include "state.h"

namespace nt::detail {
namespace {

constexpr ULONG kPrimaryVector = 0x30;     // system vector of ISA line 0
constexpr uint64_t kIsaLimit = 0x1000000;  // the ISA bus addresses 16 MB

// The mapping that holds [address, address + count); nullptr when none does.
const Mapping* FindMapping(Kernel& k, uintptr_t address, size_t count) {
  for (const Mapping& m : k.mappings.Read())
    if (address >= m.va && address + count <= m.va + m.size) return &m;
  return nullptr;
}

// Where a register access goes: into the card's window the mapping knows, or, when it knows
// none or the bus changed since, to a bus address; nowhere when no window is mapped there.
struct RegisterPlace {
  pc::IsaWindow* window = nullptr;
  uint32_t address = 0;  // in the window, else on the bus
  bool mapped = false;
};

[[gnu::cold, gnu::noinline]] void OutsideEveryWindow(volatile UCHAR* reg, size_t count) {
  char text[128];
  std::snprintf(text, sizeof text, "register access of %zu bytes at %p outside every mapped window",
                count, (void*)reg);
  Finding(text);
}

// The register at `reg`; a finding when the address lies in no mapped window. A driver's
// interrupt routine makes dozens of these a field, so the look goes inline.
inline RegisterPlace Locate(Kernel& k, volatile UCHAR* reg, size_t count) {
  const auto address = reinterpret_cast<uintptr_t>(reg);
  const Mapping* m = FindMapping(k, address, count);
  if (!m) [[unlikely]] {
    OutsideEveryWindow(reg, count);
    return {};
  }
  const auto into = uint32_t(address - m->va);
  if (m->window && m->layout == k.bus->Layout()) [[likely]]
    return {m->window, m->window_offset + into, true};
  return {nullptr, m->physical + into, true};
}

// An interrupt on a line that no driver ever connected is lost; the first one is said on
// stderr, as a kernel says "nobody cared": a card whose line in the profile differs from
// the one its driver was told (the registry's IRQ) is served by no one.
void SayUnhandled(Kernel& k, int line) {
  if (k.line_connected_ever[line].load() || k.line_unhandled_said[line].exchange(true)) return;
  std::string raiser = "a card";
  for (const auto& [owner, place] : k.bus->Cards())
    if (place.irq == line) {
      char text[64];
      std::snprintf(text, sizeof text, "the card at %X ([%s] of the profile)", place.base,
                    owner.c_str());
      raiser = text;
    }
  std::string connected;
  for (int other = 0; other < 16; ++other)
    if (k.lines[other].load()) connected += (connected.empty() ? "" : ", ") + std::to_string(other);
  std::fprintf(stderr,
               "ntoskrnl: irq %d of %s: nobody cared, no driver connected that line (lines "
               "connected: %s); is the driver's IRQ in the registry another line?\n",
               line, raiser.c_str(), connected.empty() ? "none" : connected.c_str());
}

// Runs the routine connected to `line`, if any, as the interrupt's arrival does.
void ServiceInterrupt(Kernel& k, int line) {
  const pc::StandInGuard line_guard(k.line_mu[line]);
  PKINTERRUPT interrupt = k.lines[line].load();
  if (!interrupt) {
    SayUnhandled(k, line);
    return;
  }
  KernelThread& self = CurrentKernelThread();
  AtIrql at(self.irql, interrupt->irql);
  const pc::StandInGuard guard(interrupt->lock);
  CallingDriver calling(self.driver, interrupt->driver);
  interrupt->routine(interrupt, interrupt->context);
}

}  // namespace

void DispatchInterrupt(int line) {
  Kernel* k = KernelIfRunning();
  if (!k || line < 0 || line >= 16) return;
  if (!pc::RunsDeferredWorkInline()) {
    ServiceInterrupt(*k, line);
    return;
  }
  // The DPCs that the routine queues run on this thread once it is done, as NT runs them
  // when the processor drops below DISPATCH_LEVEL: where a wake-up costs the host a
  // switch, waking the DPC thread for each interrupt would.
  ++k->interrupts_in_service;
  ServiceInterrupt(*k, line);
  --k->interrupts_in_service;
  RunQueuedDpcs(*k);
}

}  // namespace nt::detail

using namespace nt::detail;

extern "C" {

NTKERNELAPI BOOLEAN NTAPI HalTranslateBusAddress(INTERFACE_TYPE InterfaceType, ULONG BusNumber,
                                                 PHYSICAL_ADDRESS BusAddress, PULONG AddressSpace,
                                                 PPHYSICAL_ADDRESS TranslatedAddress) {
  CheckIrql("HalTranslateBusAddress", PASSIVE_LEVEL);
  if (ShouldFail("HalTranslateBusAddress")) return FALSE;
  if (InterfaceType != Isa || BusNumber != 0) return FALSE;
  if (BusAddress.QuadPart < 0 || uint64_t(BusAddress.QuadPart) >= kIsaLimit) return FALSE;
  // ISA memory and ports appear at the same addresses in the processor's spaces.
  TranslatedAddress->QuadPart = BusAddress.QuadPart;
  if (ShouldFail("HalTranslateBusAddress:io")) *AddressSpace = 1;
  return TRUE;
}

NTKERNELAPI ULONG NTAPI HalGetInterruptVector(INTERFACE_TYPE InterfaceType, ULONG BusNumber,
                                              ULONG BusInterruptLevel, ULONG BusInterruptVector,
                                              PKIRQL Irql, PKAFFINITY Affinity) {
  CheckIrql("HalGetInterruptVector", PASSIVE_LEVEL);
  (void)BusInterruptVector;
  *Affinity = 0;
  *Irql = 0;
  if (InterfaceType != Isa || BusNumber != 0 || BusInterruptLevel > 15) return 0;
  *Irql = KIRQL(PROFILE_LEVEL - BusInterruptLevel);
  *Affinity = 1;  // one processor
  return kPrimaryVector + BusInterruptLevel;
}

NTKERNELAPI PVOID NTAPI MmMapIoSpace(PHYSICAL_ADDRESS PhysicalAddress, SIZE_T NumberOfBytes,
                                     MEMORY_CACHING_TYPE CacheType) {
  CheckIrql("MmMapIoSpace", DISPATCH_LEVEL);
  (void)CacheType;
  if (ShouldFail("MmMapIoSpace") || NumberOfBytes == 0) return nullptr;
  if (PhysicalAddress.QuadPart < 0 ||
      uint64_t(PhysicalAddress.QuadPart) + NumberOfBytes > kIsaLimit) {
    Unsupported("MmMapIoSpace", "only ISA memory below 16 MB can be mapped");
    return nullptr;
  }
  // System space that nothing backs: a driver that touches it without the register calls
  // faults at once.
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t offset = size_t(PhysicalAddress.QuadPart) % page;
  const size_t length = (offset + NumberOfBytes + page - 1) / page * page;
  void* base = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  const uintptr_t va = reinterpret_cast<uintptr_t>(base) + offset;
  Kernel& k = K();
  const auto physical = uint32_t(PhysicalAddress.QuadPart);
  Mapping mapping{va, NumberOfBytes, physical};
  mapping.layout = k.bus->Layout();
  if (auto located = k.bus->Locate(physical, uint32_t(NumberOfBytes))) {
    mapping.window = located->window;
    mapping.window_offset = located->offset;
  }
  std::lock_guard<std::mutex> guard(k.map_mu);
  k.mappings.Update([&](std::vector<Mapping>& table) { table.push_back(mapping); });
  return reinterpret_cast<PVOID>(va);
}

NTKERNELAPI VOID NTAPI MmUnmapIoSpace(PVOID BaseAddress, SIZE_T NumberOfBytes) {
  CheckIrql("MmUnmapIoSpace", DISPATCH_LEVEL);
  Kernel& k = K();
  const auto va = reinterpret_cast<uintptr_t>(BaseAddress);
  {
    std::lock_guard<std::mutex> guard(k.map_mu);
    const std::vector<Mapping>& table = k.mappings.Read();
    auto it =
        std::find_if(table.begin(), table.end(), [&](const Mapping& m) { return m.va == va; });
    if (it == table.end() || it->size != NumberOfBytes) {
      Finding("MmUnmapIoSpace of a range that MmMapIoSpace did not map");
      return;
    }
    k.mappings.Update([&](std::vector<Mapping>& changed) {
      changed.erase(changed.begin() + (it - table.begin()));
    });
  }
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const uintptr_t base = va / page * page;
  munmap(reinterpret_cast<void*>(base), (va - base + NumberOfBytes + page - 1) / page * page);
}

NTKERNELAPI UCHAR NTAPI READ_REGISTER_UCHAR(volatile UCHAR* Register) {
  Kernel& k = K();
  const RegisterPlace r = Locate(k, Register, 1);
  if (!r.mapped) return 0xFF;
  return r.window ? r.window->Read(r.address) : k.bus->Read8(r.address);
}

NTKERNELAPI VOID NTAPI WRITE_REGISTER_UCHAR(volatile UCHAR* Register, UCHAR Value) {
  Kernel& k = K();
  const RegisterPlace r = Locate(k, Register, 1);
  if (!r.mapped) return;
  if (r.window)
    r.window->Write(r.address, Value);
  else
    k.bus->Write8(r.address, Value);
}

NTKERNELAPI VOID NTAPI READ_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, PUCHAR Buffer,
                                                  ULONG Count) {
  Kernel& k = K();
  const RegisterPlace r = Locate(k, Register, Count);
  if (!r.mapped)
    memset(Buffer, 0xFF, Count);
  else if (r.window)
    r.window->ReadBlock(r.address, Buffer, Count);
  else
    k.bus->Read(r.address, Buffer, Count);
}

NTKERNELAPI VOID NTAPI WRITE_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, PUCHAR Buffer,
                                                   ULONG Count) {
  Kernel& k = K();
  const RegisterPlace r = Locate(k, Register, Count);
  if (!r.mapped) return;
  if (r.window)
    r.window->WriteBlock(r.address, Buffer, Count);
  else
    k.bus->Write(r.address, Buffer, Count);
}

NTKERNELAPI NTSTATUS NTAPI IoConnectInterrupt(PKINTERRUPT* InterruptObject,
                                              PKSERVICE_ROUTINE ServiceRoutine,
                                              PVOID ServiceContext, PKSPIN_LOCK SpinLock,
                                              ULONG Vector, KIRQL Irql, KIRQL SynchronizeIrql,
                                              KINTERRUPT_MODE InterruptMode, BOOLEAN ShareVector,
                                              KAFFINITY ProcessorEnableMask, BOOLEAN FloatingSave) {
  (void)InterruptMode;
  (void)ProcessorEnableMask;
  *InterruptObject = nullptr;
  CheckIrql("IoConnectInterrupt", PASSIVE_LEVEL);
  if (SpinLock || FloatingSave || ShareVector) {
    Unsupported(
        "IoConnectInterrupt",
        "spin locks of the driver, floating-point save and shared vectors are not supported");
    return STATUS_NOT_SUPPORTED;
  }
  if (ShouldFail("IoConnectInterrupt")) return STATUS_INSUFFICIENT_RESOURCES;
  if (Vector < kPrimaryVector || Vector >= kPrimaryVector + 16 || SynchronizeIrql < Irql)
    return STATUS_INVALID_PARAMETER;
  const int line = int(Vector - kPrimaryVector);
  Kernel& k = K();
  auto* interrupt = new _KINTERRUPT;
  interrupt->routine = ServiceRoutine;
  interrupt->context = ServiceContext;
  interrupt->irql = SynchronizeIrql;
  interrupt->synchronize_irql = SynchronizeIrql;
  interrupt->line = line;
  interrupt->driver = CurrentDriver();
  const pc::StandInGuard guard(k.line_mu[line]);
  if (k.lines[line].load()) {
    delete interrupt;
    return STATUS_INVALID_PARAMETER;  // the line is connected and not shared
  }
  k.lines[line].store(interrupt);
  k.line_connected_ever[line].store(true);
  *InterruptObject = interrupt;
  return STATUS_SUCCESS;
}

NTKERNELAPI VOID NTAPI IoDisconnectInterrupt(PKINTERRUPT InterruptObject) {
  CheckIrql("IoDisconnectInterrupt", PASSIVE_LEVEL);
  Kernel& k = K();
  const int line = InterruptObject->line;
  {
    const pc::StandInGuard guard(k.line_mu[line]);
    if (k.lines[line].load() != InterruptObject) {
      Finding("IoDisconnectInterrupt of an interrupt that is not connected");
      return;
    }
    k.lines[line].store(nullptr);
  }
  delete InterruptObject;
}

NTKERNELAPI BOOLEAN NTAPI KeSynchronizeExecution(PKINTERRUPT Interrupt,
                                                 PKSYNCHRONIZE_ROUTINE SynchronizeRoutine,
                                                 PVOID SynchronizeContext) {
  KIRQL& irql = CurrentIrqlSlot();
  if (irql > Interrupt->synchronize_irql)
    Finding("KeSynchronizeExecution above the interrupt's IRQL");
  AtIrql at(irql, Interrupt->synchronize_irql);
  const pc::StandInGuard guard(Interrupt->lock);
  return SynchronizeRoutine(SynchronizeContext);
}

}  // extern "C"
