// Fault injection for tests: makes chosen kernel calls fail, so that a driver's handling of
// failures the machine would rarely produce can be exercised.
#pragma once

#include <cstdint>
#include <string>

namespace nt::testing {

// The `nth` call (1 = the next one) of `routine` from now on fails. Routines that can be
// made to fail: ExAllocatePoolWithTag, IoCreateDevice, IoCreateSymbolicLink,
// IoCreateNotificationEvent, IoConnectInterrupt, IoInitializeTimer, HalTranslateBusAddress,
// MmMapIoSpace, RtlQueryRegistryValues. HalTranslateBusAddress:io makes the translation
// succeed into I/O space instead.
void FailCall(const std::string& routine, int nth = 1);
// Forgets every planned failure.
void ClearFaults();

}  // namespace nt::testing
