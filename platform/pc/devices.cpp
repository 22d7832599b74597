/*
 * Keeps the machine's device and event resolvers, its open devices and one wait queue for named
 * objects. Each call copies a resolver under the namespace mutex and runs it after releasing the
 * lock, so a resolver that calls back here does not block on the non-recursive mutex.
 * ObjectSignalled wakes every thread in WaitForObjects so each rechecks its own objects.
 */
#include "pc/devices.h"
#include "pc/device_names.h"

#include <algorithm>
#include <mutex>

#include "pc/machine.h"
#include "pc/wait.h"

namespace pc {

uint32_t Device::Read(void*, uint32_t, uint32_t* done) {
  *done = 0;
  return kErrorInvalidFunction;
}

uint32_t Device::Write(const void*, uint32_t, uint32_t* done) {
  *done = 0;
  return kErrorInvalidFunction;
}

uint32_t Device::Control(uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t* done) {
  *done = 0;
  return kErrorInvalidFunction;
}

namespace detail {

void CloseOpenDevices(Machine& machine) {
  Namespace& names = machine.names();
  // Each round takes the last open device and closes it without the lock; CloseDevice removes it
  // from the list, so the loop ends once the list is empty.
  for (;;) {
    std::shared_ptr<Device> device;
    {
      std::lock_guard<std::mutex> guard(names.mu);
      if (names.open.empty()) return;
      device = names.open.back();
    }
    CloseDevice(device);
  }
}

}  // namespace detail

namespace {

detail::Namespace& Names() {
  return Machine::Get().names();
}

}  // namespace

void SetDeviceResolver(DeviceResolver resolver) {
  detail::Namespace& names = Names();
  std::lock_guard<std::mutex> guard(names.mu);
  names.devices = std::move(resolver);
}

std::shared_ptr<Device> OpenDevice(const std::string& name, uint32_t access, uint32_t* error) {
  detail::Namespace& names = Names();
  DeviceResolver resolver;
  {
    std::lock_guard<std::mutex> guard(names.mu);
    resolver = names.devices;
  }
  *error = kErrorFileNotFound;
  if (!resolver) return nullptr;
  std::shared_ptr<Device> device = resolver(name, access, error);
  if (!device) return nullptr;
  std::lock_guard<std::mutex> guard(names.mu);
  names.open.push_back(device);
  return device;
}

void CloseDevice(const std::shared_ptr<Device>& device) {
  detail::Namespace& names = Names();
  {
    std::lock_guard<std::mutex> guard(names.mu);
    auto it = std::find(names.open.begin(), names.open.end(), device);
    if (it == names.open.end()) return;
    names.open.erase(it);
  }
  device->Close();
}

void SetEventResolver(EventResolver resolver) {
  detail::Namespace& names = Names();
  std::lock_guard<std::mutex> guard(names.mu);
  names.events = std::move(resolver);
}

std::shared_ptr<Waitable> OpenNamedEvent(const std::string& name, uint32_t* error) {
  detail::Namespace& names = Names();
  EventResolver resolver;
  {
    std::lock_guard<std::mutex> guard(names.mu);
    resolver = names.events;
  }
  *error = kErrorFileNotFound;
  return resolver ? resolver(name, error) : nullptr;
}

int WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool all,
                   int64_t deadline) {
  detail::Namespace& names = Names();
  MachineLock lock = LockMachine();
  // Release counts taken at entry let a pulse during the wait count, even though Signalled() is
  // false again when the predicate runs.
  std::vector<uint64_t> marks;
  for (const auto& object : objects) marks.push_back(object->Releases());
  auto released = [&](size_t i) {
    return objects[i]->Signalled() || objects[i]->Releases() != marks[i];
  };
  int which = -1;
  names.signalled.WaitUntil(lock, deadline, [&] {
    size_t count = 0;
    which = -1;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (!released(i)) continue;
      if (which < 0) which = int(i);
      ++count;
    }
    return all ? count == objects.size() : which >= 0;
  });
  // After the wait, which holds the first released object from the last check; for all, every
  // object is checked again and any unreleased one gives -1, as on a timeout.
  if (all && which >= 0) {
    for (size_t i = 0; i < objects.size(); ++i)
      if (!released(i)) return -1;
  }
  return which;
}

void ObjectSignalled() {
  Names().signalled.NotifyAll();
}

}  // namespace pc
