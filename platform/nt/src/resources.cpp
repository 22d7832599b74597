// The resource map: memory ranges and interrupt lines claimed by drivers, with conflict
// detection. The profile's [ResourceMap] stands for another driver's claims:
//   Memory=0xD0000   MemoryLength=0x1000   Interrupt=10
#include <cstdio>

#include "pc/machine.h"
#include "pc/profile.h"
#include "state.h"

namespace nt::detail {
namespace {

// Claims of different kinds never overlap. Memory ranges are half-open: [0xD0000,0xD1000) and
// [0xD1000,0xD2000) do not overlap because 0xD1000 < 0xD1000 fails. Interrupts match by level.
bool Overlaps(const Claim& a, const Claim& b) {
  if (a.memory != b.memory) return false;
  if (a.memory) return a.start < b.start + b.length && b.start < a.start + a.length;
  return a.level == b.level;
}

}  // namespace

// Profile claims have a null owner and driver, so no device's report replaces them and dropping a
// real driver's claims keeps them. A missing or unparsable MemoryLength gives 0x1000.
void ReadProfileClaims(Kernel& k) {
  const pc::Profile& profile = pc::Machine::Get().profile();
  if (auto memory = pc::ParseInteger(profile.Get("ResourceMap", "Memory"))) {
    const auto length = pc::ParseInteger(profile.Get("ResourceMap", "MemoryLength", "0x1000"));
    k.claims.push_back(
        {nullptr, nullptr, true, uint64_t(*memory), uint64_t(length.value_or(0x1000)), 0});
  }
  if (auto line = pc::ParseInteger(profile.Get("ResourceMap", "Interrupt")))
    k.claims.push_back({nullptr, nullptr, false, 0, 0, uint32_t(*line)});
}

// Returns the removed claims as text, for example "memory D0000+1000, interrupt 10", or an empty
// string if the driver had none.
std::string DropClaimsOf(DriverImage* driver) {
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.mu);
  std::string what;
  for (const Claim& c : k.claims) {
    if (c.driver != driver) continue;
    char text[64];
    if (c.memory)
      std::snprintf(text, sizeof text, "memory %llX+%llX", (unsigned long long)c.start,
                    (unsigned long long)c.length);
    else
      std::snprintf(text, sizeof text, "interrupt %u", unsigned(c.level));
    what += (what.empty() ? "" : ", ") + std::string(text);
  }
  std::erase_if(k.claims, [&](const Claim& c) { return c.driver == driver; });
  return what;
}

}  // namespace nt::detail

using namespace nt::detail;

extern "C" {

NTKERNELAPI NTSTATUS NTAPI IoReportResourceUsage(
    PUNICODE_STRING DriverClassName, PDRIVER_OBJECT DriverObject, PCM_RESOURCE_LIST DriverList,
    ULONG DriverListSize, PDEVICE_OBJECT DeviceObject, PCM_RESOURCE_LIST DeviceList,
    ULONG DeviceListSize, BOOLEAN OverrideConflict, PBOOLEAN ConflictDetected) {
  (void)DriverClassName;
  (void)DriverListSize;
  *ConflictDetected = FALSE;
  CheckIrql("IoReportResourceUsage", PASSIVE_LEVEL);
  if (DriverList || !DeviceObject || !DeviceList) {
    Unsupported("IoReportResourceUsage", "only lists for a device are supported");
    return STATUS_NOT_SUPPORTED;
  }
  (void)DriverObject;
  // Read the list, checking that it lies within the size given.
  std::vector<Claim> wanted;
  const auto* bytes = reinterpret_cast<const uint8_t*>(DeviceList);
  // Descriptors start right after the list's Count field.
  size_t at = sizeof(ULONG);
  if (DeviceListSize < at) return STATUS_INVALID_PARAMETER;
  for (ULONG f = 0; f < DeviceList->Count; ++f) {
    const size_t header =
        offsetof(CM_FULL_RESOURCE_DESCRIPTOR, PartialResourceList.PartialDescriptors);
    if (at + header > DeviceListSize) {
      Finding("IoReportResourceUsage: the list is longer than the size given");
      return STATUS_INVALID_PARAMETER;
    }
    const auto* full = reinterpret_cast<const CM_FULL_RESOURCE_DESCRIPTOR*>(bytes + at);
    at += header;
    // Each partial descriptor advances by its full size. Types other than memory and interrupt are
    // skipped but still consumed.
    for (ULONG p = 0; p < full->PartialResourceList.Count; ++p) {
      if (at + sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR) > DeviceListSize) {
        Finding("IoReportResourceUsage: the list is longer than the size given");
        return STATUS_INVALID_PARAMETER;
      }
      const auto* d = reinterpret_cast<const CM_PARTIAL_RESOURCE_DESCRIPTOR*>(bytes + at);
      at += sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR);
      if (d->Type == CmResourceTypeMemory)
        wanted.push_back({DeviceObject, CurrentDriver(), true, uint64_t(d->u.Memory.Start.QuadPart),
                          d->u.Memory.Length, 0});
      else if (d->Type == CmResourceTypeInterrupt)
        wanted.push_back({DeviceObject, CurrentDriver(), false, 0, 0, d->u.Interrupt.Level});
    }
  }
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.mu);
  for (const Claim& w : wanted) {
    for (const Claim& c : k.claims) {
      // A device's own earlier claims are excluded, since a successful report replaces them.
      if (c.owner != DeviceObject && Overlaps(w, c)) {
        *ConflictDetected = TRUE;
        Trace("IoReportResourceUsage: %s conflicts with an earlier claim",
              w.memory ? "memory" : "an interrupt");
      }
    }
  }
  // On a conflict without override, the call still returns success with ConflictDetected TRUE and
  // records nothing. Otherwise the device's earlier claims are replaced as a whole.
  if (*ConflictDetected && !OverrideConflict) return STATUS_SUCCESS;
  std::erase_if(k.claims, [&](const Claim& c) { return c.owner == DeviceObject; });
  k.claims.insert(k.claims.end(), wanted.begin(), wanted.end());
  return STATUS_SUCCESS;
}

}  // extern "C"
