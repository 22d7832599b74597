// What user mode opens by name on the emulated PC: devices "\\.\NAME" and named events.
// The running operating system serves the names (the NT kernel from its object namespace,
// the 95 VMM by loading virtual devices) through resolvers it installs at boot; the Win32
// calls reach devices and events only through here. A test installs resolvers of its own
// to put fakes in their place.
//
// Devices answer in Win32 error codes, as DeviceIoControl reports them to programs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// The Win32 error codes the namespace itself gives.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorInvalidFunction = 1;  // ERROR_INVALID_FUNCTION
inline constexpr uint32_t kErrorFileNotFound = 2;     // ERROR_FILE_NOT_FOUND

class Device {
 public:
  virtual ~Device() = default;
  // Each returns a Win32 error code (kErrorSuccess when it worked) and sets *done to the
  // number of bytes moved. What a device does not support is kErrorInvalidFunction.
  virtual uint32_t Read(void* buffer, uint32_t size, uint32_t* done);
  virtual uint32_t Write(const void* buffer, uint32_t size, uint32_t* done);
  virtual uint32_t Control(uint32_t code, const void* in, uint32_t in_size, void* out,
                           uint32_t out_size, uint32_t* done);
  // The handle was closed. Called once.
  virtual void Close() {}
};

// Opens the device NAME of "\\.\NAME" with the desired access; on failure returns nullptr
// and sets *error (kErrorFileNotFound for an unknown name).
using DeviceResolver = std::function<std::shared_ptr<Device>(const std::string& name,
                                                             uint32_t access, uint32_t* error)>;

// Installs the running machine's resolver, replacing any earlier one; it goes with the
// machine. Without one, every device name is unknown.
void SetDeviceResolver(DeviceResolver resolver);

// Opens a device through the running machine's resolver. It stays open until CloseDevice;
// devices still open when the program ends are closed before the machine's parts shut
// down, as the handles of a process close when it ends.
std::shared_ptr<Device> OpenDevice(const std::string& name, uint32_t access, uint32_t* error);
// Closes an open device (once: later calls do nothing).
void CloseDevice(const std::shared_ptr<Device>& device);

// An object a thread can wait on, such as a named event of the kernel. Both calls are made
// with the machine lock held.
class Waitable {
 public:
  virtual ~Waitable() = default;
  // A count that grows each time the object releases its waiters (a set or a pulse).
  virtual uint64_t Releases() const = 0;
  // True while the object stays signalled (an event that is set).
  virtual bool Signalled() const = 0;
};

// Opens the event NAME ("TeleSignalEvnt" for "\BaseNamedObjects\TeleSignalEvnt"); on
// failure returns nullptr and sets *error.
using EventResolver =
    std::function<std::shared_ptr<Waitable>(const std::string& name, uint32_t* error)>;
void SetEventResolver(EventResolver resolver);
std::shared_ptr<Waitable> OpenNamedEvent(const std::string& name, uint32_t* error);

// Waits until one of the objects (`all`: every one) has been signalled since the call
// began, or the deadline (pc::Now() microseconds) passes. Returns the index of the object
// that released the caller (the first, for `all`), or -1 when the deadline passed.
int WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool all,
                   int64_t deadline);
// Tells waiting threads that an object was signalled; requires the machine lock.
void ObjectSignalled();

}  // namespace pc
