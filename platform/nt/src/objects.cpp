// The object namespace: devices under \Device, symbolic links under \DosDevices (also
// reached as \??), named events under \BaseNamedObjects, and kernel handles.
#include <cstring>

#include "pc/devices.h"
#include "state.h"

namespace nt::detail {
namespace {

// \??\X is the same as \DosDevices\X.
std::string Canonical(std::string path) {
  path = Lower(std::move(path));
  if (path.rfind("\\??\\", 0) == 0) path = "\\dosdevices\\" + path.substr(4);
  return path;
}

}  // namespace

// An event of \BaseNamedObjects as user mode opens it by its name alone.
std::shared_ptr<pc::Waitable> ResolveNamedEvent(const std::string& name, uint32_t* error) {
  Kernel* k = KernelIfRunning();
  if (!k) return nullptr;
  std::lock_guard<std::mutex> guard(k->mu);
  auto it = k->names.find(Lower("\\BaseNamedObjects\\" + name));
  if (it == k->names.end() || it->second.kind != NamedObject::Kind::Event) {
    *error = pc::kErrorFileNotFound;
    return nullptr;
  }
  return it->second.event;
}

std::shared_ptr<DeviceRec> FindDevice(const std::string& path) {
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.mu);
  std::string name = Canonical(path);
  for (int hops = 0; hops < 8; ++hops) {
    auto it = k.names.find(name);
    if (it == k.names.end()) return nullptr;
    if (it->second.kind == NamedObject::Kind::Device) return it->second.device;
    if (it->second.kind != NamedObject::Kind::Link) return nullptr;
    name = it->second.link_target;
  }
  return nullptr;
}

}  // namespace nt::detail

namespace nt {

bool ObjectExists(const std::string& path) {
  detail::Kernel& k = detail::K();
  std::lock_guard<std::mutex> guard(k.mu);
  return k.names.count(detail::Canonical(path)) != 0;
}

}  // namespace nt

using namespace nt::detail;

extern "C" {

NTKERNELAPI NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize,
                                          PUNICODE_STRING DeviceName, ULONG DeviceType,
                                          ULONG DeviceCharacteristics, BOOLEAN Exclusive,
                                          PDEVICE_OBJECT* DeviceObject) {
  (void)Exclusive;
  *DeviceObject = nullptr;
  CheckIrql("IoCreateDevice", PASSIVE_LEVEL);
  if (ShouldFail("IoCreateDevice")) return STATUS_INSUFFICIENT_RESOURCES;
  Kernel& k = K();
  auto rec = std::make_shared<DeviceRec>();
  rec->name = Narrow(DeviceName);
  rec->driver = CurrentDriver();
  // The extension follows the object, zero-filled, as the I/O manager allocates it.
  rec->storage.assign(sizeof(DEVICE_OBJECT) + DeviceExtensionSize, 0);
  rec->object = reinterpret_cast<PDEVICE_OBJECT>(rec->storage.data());
  DEVICE_OBJECT& d = *rec->object;
  d.Type = 3;
  d.Size = USHORT(sizeof(DEVICE_OBJECT) + DeviceExtensionSize);
  d.DriverObject = DriverObject;
  d.DeviceType = DeviceType;
  d.Characteristics = DeviceCharacteristics;
  d.DeviceExtension = DeviceExtensionSize ? rec->storage.data() + sizeof(DEVICE_OBJECT) : nullptr;
  d.StackSize = 1;
  d.Flags = DO_DEVICE_INITIALIZING;
  std::lock_guard<std::mutex> guard(k.mu);
  if (!rec->name.empty()) {
    const std::string key = Canonical(rec->name);
    if (k.names.count(key)) return STATUS_OBJECT_NAME_COLLISION;
    NamedObject o{NamedObject::Kind::Device, rec->name, rec, "", nullptr};
    k.names.emplace(key, std::move(o));
  }
  d.NextDevice = DriverObject->DeviceObject;
  DriverObject->DeviceObject = &d;
  *DeviceObject = &d;
  // Devices created in DriverEntry are ready when it returns; the flag is not checked.
  d.Flags &= ~DO_DEVICE_INITIALIZING;
  // Keep the record alive through the namespace or, for an unnamed device, the list.
  if (rec->name.empty())
    k.names.emplace("\\unnamed\\" + std::to_string(uintptr_t(&d)),
                    NamedObject{NamedObject::Kind::Device, "(unnamed)", rec, "", nullptr});
  return STATUS_SUCCESS;
}

NTKERNELAPI VOID NTAPI IoDeleteDevice(PDEVICE_OBJECT DeviceObject) {
  CheckIrql("IoDeleteDevice", PASSIVE_LEVEL);
  Kernel& k = K();
  std::shared_ptr<DeviceRec> rec;
  {
    std::lock_guard<std::mutex> guard(k.mu);
    for (auto it = k.names.begin(); it != k.names.end(); ++it) {
      if (it->second.kind == NamedObject::Kind::Device &&
          it->second.device->object == DeviceObject) {
        rec = it->second.device;
        k.names.erase(it);
        break;
      }
    }
  }
  if (!rec) {
    Finding("IoDeleteDevice of an unknown device object");
    return;
  }
  rec->deleted = true;
  if (rec->pending > 0) Finding("device " + rec->name + " deleted with a pending request");
  if (rec->timer && rec->timer->started) {
    std::lock_guard<std::mutex> guard(k.timer_mu);
    rec->timer->started = false;
  }
  {
    std::lock_guard<std::mutex> guard(k.timer_mu);
    std::erase(k.timers, rec->timer.get());
  }
  PDEVICE_OBJECT* link = &DeviceObject->DriverObject->DeviceObject;
  while (*link && *link != DeviceObject) link = &(*link)->NextDevice;
  if (*link) *link = DeviceObject->NextDevice;
}

NTKERNELAPI NTSTATUS NTAPI IoCreateSymbolicLink(PUNICODE_STRING SymbolicLinkName,
                                                PUNICODE_STRING DeviceName) {
  CheckIrql("IoCreateSymbolicLink", PASSIVE_LEVEL);
  if (ShouldFail("IoCreateSymbolicLink")) return STATUS_INSUFFICIENT_RESOURCES;
  Kernel& k = K();
  const std::string name = Narrow(SymbolicLinkName);
  const std::string key = Canonical(name);
  if (key.rfind("\\dosdevices\\", 0) != 0 && key.rfind("\\device\\", 0) != 0)
    return STATUS_OBJECT_PATH_NOT_FOUND;
  std::lock_guard<std::mutex> guard(k.mu);
  if (k.names.count(key)) return STATUS_OBJECT_NAME_COLLISION;
  k.names.emplace(key, NamedObject{NamedObject::Kind::Link, name, nullptr,
                                   Canonical(Narrow(DeviceName)), nullptr});
  return STATUS_SUCCESS;
}

NTKERNELAPI NTSTATUS NTAPI IoDeleteSymbolicLink(PUNICODE_STRING SymbolicLinkName) {
  CheckIrql("IoDeleteSymbolicLink", PASSIVE_LEVEL);
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.mu);
  auto it = k.names.find(Canonical(Narrow(SymbolicLinkName)));
  if (it == k.names.end() || it->second.kind != NamedObject::Kind::Link)
    return STATUS_OBJECT_NAME_NOT_FOUND;
  k.names.erase(it);
  return STATUS_SUCCESS;
}

NTKERNELAPI PKEVENT NTAPI IoCreateNotificationEvent(PUNICODE_STRING EventName,
                                                    PHANDLE EventHandle) {
  CheckIrql("IoCreateNotificationEvent", PASSIVE_LEVEL);
  if (ShouldFail("IoCreateNotificationEvent")) return nullptr;
  Kernel& k = K();
  const std::string name = Narrow(EventName);
  const std::string key = Lower(name);
  if (key.rfind("\\basenamedobjects\\", 0) != 0) return nullptr;
  std::lock_guard<std::mutex> guard(k.mu);
  std::shared_ptr<EventRec> event;
  auto it = k.names.find(key);
  if (it != k.names.end()) {
    if (it->second.kind != NamedObject::Kind::Event) return nullptr;
    event = it->second.event;
  } else {
    event = std::make_shared<EventRec>();
    event->name = key;
    event->event.Header.Type = NotificationEvent;
    event->event.Object = event.get();
    k.names.emplace(key, NamedObject{NamedObject::Kind::Event, name, nullptr, "", event});
  }
  ++event->kernel_handles;
  const uintptr_t handle = k.next_handle;
  k.next_handle += 4;
  k.handles.emplace(handle, Kernel::KernelHandle{event, CurrentDriver()});
  *EventHandle = reinterpret_cast<HANDLE>(handle);
  return &event->event;
}

NTKERNELAPI NTSTATUS NTAPI ZwClose(HANDLE Handle) {
  CheckIrql("ZwClose", PASSIVE_LEVEL);
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.mu);
  auto it = k.handles.find(reinterpret_cast<uintptr_t>(Handle));
  if (it == k.handles.end()) {
    Finding("ZwClose of a handle that is not open");
    return STATUS_INVALID_PARAMETER;
  }
  std::shared_ptr<EventRec> event = it->second.event;
  k.handles.erase(it);
  // The name goes with the last kernel handle; events opened by user mode keep working.
  if (--event->kernel_handles == 0) k.names.erase(event->name);
  return STATUS_SUCCESS;
}

NTKERNELAPI LONG NTAPI KeSetEvent(PRKEVENT Event, LONG Increment, BOOLEAN Wait) {
  (void)Increment;
  (void)Wait;
  CheckIrql("KeSetEvent", DISPATCH_LEVEL);
  auto* event = static_cast<EventRec*>(Event->Object);
  pc::MachineLock lock = pc::LockMachine();
  const LONG previous = event->state.exchange(1);
  event->pulses.fetch_add(1);
  pc::ObjectSignalled();
  return previous;
}

NTKERNELAPI VOID NTAPI KeClearEvent(PRKEVENT Event) {
  CheckIrql("KeClearEvent", DISPATCH_LEVEL);
  auto* event = static_cast<EventRec*>(Event->Object);
  event->state.store(0);
}

NTKERNELAPI LONG NTAPI KeReadStateEvent(PRKEVENT Event) {
  CheckIrql("KeReadStateEvent", DISPATCH_LEVEL);
  return static_cast<EventRec*>(Event->Object)->state.load();
}

}  // extern "C"
