// What a device behind "\\.\NAME" offers the Win32 calls. The running machine's operating
// system (the NT kernel's I/O manager, the Windows 95 virtual devices) implements it and
// installs a resolver that opens devices by name.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace win32 {

class Device {
 public:
  virtual ~Device() = default;
  // Each returns a Win32 error code (ERROR_SUCCESS when it worked) and sets *done to the
  // number of bytes moved. What a device does not support is ERROR_INVALID_FUNCTION.
  virtual DWORD Read(void* buffer, DWORD size, DWORD* done);
  virtual DWORD Write(const void* buffer, DWORD size, DWORD* done);
  virtual DWORD Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                        DWORD* done);
  // The handle was closed.
  virtual void Close() {}
};

// Opens the device NAME of "\\.\NAME" with the desired access; on failure returns nullptr
// and sets *error (ERROR_FILE_NOT_FOUND for an unknown name).
using DeviceResolver =
    std::function<std::shared_ptr<Device>(const std::string& name, DWORD access, DWORD* error)>;

// Installs the running machine's resolver (replacing any earlier one); it goes with the
// machine at shutdown. Without one, every device name is unknown.
void SetDeviceResolver(DeviceResolver resolver);

}  // namespace win32
