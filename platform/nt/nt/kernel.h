// The NT kernel of the emulated PC, as the rest of the machine and the tests see it:
// loading and unloading of service drivers, the debugger output, the named objects, and
// the verifier's findings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nt {

// Loads the service driver of HKLM\System\CurrentControlSet\Services\<name> (its
// ImagePath) and calls its DriverEntry; returns the NTSTATUS. A failed load leaves nothing.
int32_t LoadService(const std::string& name);
// Calls the driver's unload routine and unloads its image; false when it is not loaded.
// As on NT, the unload waits until every handle to the driver's devices is closed.
bool UnloadService(const std::string& name);
bool ServiceLoaded(const std::string& name);

// Everything written with DbgPrint since boot (or since the last ClearDebugOutput).
std::string DebugOutput();
void ClearDebugOutput();

// What the verifier found since boot; each finding is also printed to stderr at once.
std::vector<std::string> VerifierFindings();

// Whether a named object exists: "\Device\Tele", "\DosDevices\Tele", "\BaseNamedObjects\X".
bool ObjectExists(const std::string& path);
// Bytes of pool still allocated by loaded or unloaded drivers.
size_t PoolInUse();

}  // namespace nt
