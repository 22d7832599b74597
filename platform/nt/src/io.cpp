// The I/O manager: handles opened through "\\.\NAME" become requests to the driver
// (create, read, write, device control, cleanup, close) with buffered I/O as Windows does
// it; completion, pending requests and the device queue.
#include <algorithm>
#include <cstring>

#include "win32/device.h"
#include "state.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define NT_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define NT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define NT_POISON(p, n) ((void)(p), (void)(n))
#define NT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace nt::detail {

std::shared_ptr<DeviceRec> FindDevice(const std::string& path);

namespace {

// Win32 error codes for the statuses drivers return (RtlNtStatusToDosError).
DWORD Win32Error(NTSTATUS status) {
  switch (uint32_t(status)) {
    case 0x00000000: return ERROR_SUCCESS;
    case 0x80000005: return ERROR_MORE_DATA;
    case 0x8000000F: return ERROR_NOT_READY;
    case 0xC0000001: return ERROR_GEN_FAILURE;
    case 0xC0000002: return ERROR_INVALID_FUNCTION;
    case 0xC000000D: return ERROR_INVALID_PARAMETER;
    case 0xC000000E: return 433;  // ERROR_NO_SUCH_DEVICE
    case 0xC0000010: return ERROR_INVALID_FUNCTION;
    case 0xC0000022: return ERROR_ACCESS_DENIED;
    case 0xC0000023: return ERROR_INSUFFICIENT_BUFFER;
    case 0xC0000034: return ERROR_FILE_NOT_FOUND;
    case 0xC000003A: return ERROR_PATH_NOT_FOUND;
    case 0xC000009A: return 1450;  // ERROR_NO_SYSTEM_RESOURCES
    case 0xC000009D: return ERROR_NOT_READY;
    case 0xC00000BB: return ERROR_NOT_SUPPORTED;
    default: return NT_SUCCESS(status) ? ERROR_SUCCESS : 317;  // ERROR_MR_MID_NOT_FOUND
  }
}

bool IsError(NTSTATUS status) { return uint32_t(status) >= 0xC0000000u; }

// The system buffer of buffered I/O. Each thread keeps one that only grows, so that a
// request allocates nothing; the bytes beyond the request are poisoned for the sanitizer.
class SystemBuffer {
 public:
  explicit SystemBuffer(size_t size) : size_(size) {
    Cache& cache = t_cache;
    if (cache.size < size) {
      NT_UNPOISON(cache.data, cache.size);
      delete[] cache.data;
      cache.size = size < 256 ? 256 : size;
      cache.data = new uint8_t[cache.size];
    }
    data_ = cache.data;
    NT_UNPOISON(data_, size_);
    NT_POISON(data_ + size_, cache.size - size_);
  }
  ~SystemBuffer() { NT_UNPOISON(data_, t_cache.size); }
  uint8_t* data() { return size_ ? data_ : nullptr; }

 private:
  struct Cache {
    uint8_t* data = nullptr;
    size_t size = 0;
    ~Cache() {
      NT_UNPOISON(data, size);
      delete[] data;
    }
  };
  static thread_local Cache t_cache;
  uint8_t* data_;
  size_t size_;
};
thread_local SystemBuffer::Cache SystemBuffer::t_cache;

// One request with its single stack location, built on the caller's stack.
struct Request {
  IRP irp{};
  IO_STACK_LOCATION stack{};
  IrpRecord record;

  Request(PDEVICE_OBJECT device, UCHAR major, PVOID file) {
    irp.Type = 6;
    irp.Size = sizeof(IRP);
    irp.StackCount = 1;
    irp.CurrentLocation = 1;
    irp.Tail.Overlay.CurrentStackLocation = &stack;
    irp.KernelPrivate = &record;
    stack.MajorFunction = major;
    stack.DeviceObject = device;
    stack.FileObject = file;
  }
};

// Hands the request to the driver and returns its final status, waiting for a pending one.
NTSTATUS Call(DeviceRec& device, Request& r) {
  PDEVICE_OBJECT object = device.object;
  PDRIVER_DISPATCH routine = object->DriverObject->MajorFunction[r.stack.MajorFunction];
  if (CurrentIrql() != PASSIVE_LEVEL) Finding("a request sent above PASSIVE_LEVEL");
  r.irp.IoStatus.Status = STATUS_PENDING;
  NTSTATUS status;
  {
    CallingDriver calling(device.driver);
    status = routine(object, &r.irp);
  }
  if (CurrentIrql() != PASSIVE_LEVEL) {
    Finding("a dispatch routine returned above PASSIVE_LEVEL");
    SetIrql(PASSIVE_LEVEL);
  }
  if (status == STATUS_PENDING) {
    if (!(r.stack.Control & SL_PENDING_RETURNED)) Finding("STATUS_PENDING returned for a request not marked pending");
    device.pending++;
    {
      pc::MachineLock lock = pc::LockMachine();
      K().io_done.WaitUntil(lock, pc::kForever, [&] { return r.record.done.load(); });
    }
    device.pending--;
    return r.irp.IoStatus.Status;
  }
  if (r.record.completions.load() == 0) {
    Finding("a dispatch routine returned without completing its request");
    return status;
  }
  if (r.record.done.load() && status != r.irp.IoStatus.Status && !(r.stack.Control & SL_PENDING_RETURNED))
    Finding("a dispatch routine returned a status other than the one it completed with");
  if (r.stack.Control & SL_PENDING_RETURNED) {
    // Marked pending but completed at once: the caller still waits for the completion.
    pc::MachineLock lock = pc::LockMachine();
    K().io_done.WaitUntil(lock, pc::kForever, [&] { return r.record.done.load(); });
    return r.irp.IoStatus.Status;
  }
  return status;
}

// The Information of a completed request, checked against the buffer it describes.
ULONG_PTR Moved(Request& r, size_t limit) {
  ULONG_PTR n = r.irp.IoStatus.Information;
  if (n > limit) {
    Finding("a request completed with more bytes than its buffer holds");
    n = limit;
  }
  return n;
}

class OpenDevice : public win32::Device {
 public:
  explicit OpenDevice(std::shared_ptr<DeviceRec> device) : device_(std::move(device)) {}

  DWORD Open(DWORD access) {
    Request r(device_->object, IRP_MJ_CREATE, this);
    r.stack.Parameters.Create.DesiredAccess = access;
    return Win32Error(Call(*device_, r));
  }

  DWORD Read(void* buffer, DWORD size, DWORD* done) override {
    *done = 0;
    if (device_->deleted) return 433;
    Request r(device_->object, IRP_MJ_READ, this);
    r.stack.Parameters.Read.Length = size;
    SystemBuffer system(size);
    if (!Buffered()) {
      r.irp.UserBuffer = buffer;
    } else {
      r.irp.AssociatedIrp.SystemBuffer = system.data();
    }
    const NTSTATUS status = Call(*device_, r);
    if (IsError(status)) return Win32Error(status);
    *done = DWORD(Moved(r, size));
    if (Buffered() && *done) std::memcpy(buffer, system.data(), *done);
    return Win32Error(status);
  }

  DWORD Write(const void* buffer, DWORD size, DWORD* done) override {
    *done = 0;
    if (device_->deleted) return 433;
    Request r(device_->object, IRP_MJ_WRITE, this);
    r.stack.Parameters.Write.Length = size;
    SystemBuffer system(size);
    if (size) std::memcpy(system.data(), buffer, size);
    r.irp.AssociatedIrp.SystemBuffer = system.data();
    const NTSTATUS status = Call(*device_, r);
    if (IsError(status)) return Win32Error(status);
    *done = DWORD(Moved(r, size));
    return Win32Error(status);
  }

  DWORD Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                DWORD* done) override {
    *done = 0;
    if (device_->deleted) return 433;
    Request r(device_->object, IRP_MJ_DEVICE_CONTROL, this);
    auto& p = r.stack.Parameters.DeviceIoControl;
    p.IoControlCode = code;
    p.InputBufferLength = in ? in_size : 0;
    p.OutputBufferLength = out ? out_size : 0;
    const ULONG method = METHOD_FROM_CTL_CODE(code);
    if (method == METHOD_NEITHER) {
      // The driver gets the caller's own buffers.
      p.Type3InputBuffer = const_cast<void*>(in);
      r.irp.UserBuffer = out;
      const NTSTATUS status = Call(*device_, r);
      if (!IsError(status)) *done = DWORD(Moved(r, p.OutputBufferLength));
      return Win32Error(status);
    }
    // Buffered (and, in this kernel, the direct methods too): one system buffer large
    // enough for both directions, the input copied in, the output copied back.
    const size_t size = std::max(p.InputBufferLength, p.OutputBufferLength);
    SystemBuffer system(size);
    if (p.InputBufferLength) std::memcpy(system.data(), in, p.InputBufferLength);
    r.irp.AssociatedIrp.SystemBuffer = system.data();
    if (method != METHOD_BUFFERED) r.irp.UserBuffer = out;
    const NTSTATUS status = Call(*device_, r);
    if (IsError(status)) return Win32Error(status);
    *done = DWORD(Moved(r, p.OutputBufferLength));
    if (method == METHOD_BUFFERED && *done) std::memcpy(out, system.data(), *done);
    return Win32Error(status);
  }

  void Close() override {
    if (device_->deleted) return;
    Request cleanup(device_->object, IRP_MJ_CLEANUP, this);
    Call(*device_, cleanup);
    Request close(device_->object, IRP_MJ_CLOSE, this);
    Call(*device_, close);
  }

 private:
  bool Buffered() const { return (device_->object->Flags & DO_BUFFERED_IO) != 0; }
  std::shared_ptr<DeviceRec> device_;
};

}  // namespace

// "\\.\NAME" is the link \DosDevices\NAME, found without regard to case.
void InstallDeviceResolver() {
  win32::SetDeviceResolver([](const std::string& name, DWORD access, DWORD* error) -> std::shared_ptr<win32::Device> {
    if (!KernelIfRunning()) return nullptr;
    std::shared_ptr<DeviceRec> device = FindDevice("\\DosDevices\\" + name);
    if (!device || device->deleted) {
      *error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    auto open = std::make_shared<OpenDevice>(device);
    if (DWORD e = open->Open(access); e != ERROR_SUCCESS) {
      *error = e;
      return nullptr;
    }
    return open;
  });
}

}  // namespace nt::detail

using namespace nt::detail;

namespace {

DeviceRec* RecordOf(PDEVICE_OBJECT device) {
  // The device object is the first thing in its record's storage.
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.mu);
  for (auto& [key, o] : k.names)
    if (o.kind == NamedObject::Kind::Device && o.device->object == device) return o.device.get();
  return nullptr;
}

void StartIo(PDEVICE_OBJECT device, PIRP irp, DeviceRec* rec) {
  KIRQL old = CurrentIrql();
  SetIrql(old > DISPATCH_LEVEL ? old : DISPATCH_LEVEL);
  {
    CallingDriver calling(rec ? rec->driver : nullptr);
    device->DriverObject->DriverStartIo(device, irp);
  }
  SetIrql(old);
}

}  // namespace

extern "C" {

NTKERNELAPI VOID NTAPI IoCompleteRequest(PIRP Irp, CCHAR PriorityBoost) {
  (void)PriorityBoost;
  if (CurrentIrql() > DISPATCH_LEVEL) Finding("IoCompleteRequest above DISPATCH_LEVEL");
  auto* record = static_cast<IrpRecord*>(Irp->KernelPrivate);
  if (record->completions.fetch_add(1) != 0) {
    Finding("a request completed twice");
    return;
  }
  if (Irp->IoStatus.Status == STATUS_PENDING) Finding("a request completed with STATUS_PENDING");
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
  if (stack->Control & SL_PENDING_RETURNED) {
    Irp->PendingReturned = TRUE;
    pc::MachineLock lock = pc::LockMachine();
    record->done = true;
    K().io_done.NotifyAll();
  } else {
    record->done = true;
  }
}

NTKERNELAPI VOID NTAPI IoStartPacket(PDEVICE_OBJECT DeviceObject, PIRP Irp, PULONG Key,
                                     PDRIVER_CANCEL CancelFunction) {
  if (Key || CancelFunction) Trace("IoStartPacket: sort keys and cancel routines are ignored");
  DeviceRec* rec = RecordOf(DeviceObject);
  if (!rec || !DeviceObject->DriverObject->DriverStartIo) {
    Finding("IoStartPacket for a device without a start-I/O routine");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(rec->queue_mu);
    if (DeviceObject->DeviceQueue.Busy) {
      rec->queue.push_back(Irp);
      return;
    }
    DeviceObject->DeviceQueue.Busy = TRUE;
    DeviceObject->CurrentIrp = Irp;
  }
  StartIo(DeviceObject, Irp, rec);
}

NTKERNELAPI VOID NTAPI IoStartNextPacket(PDEVICE_OBJECT DeviceObject, BOOLEAN Cancelable) {
  (void)Cancelable;
  DeviceRec* rec = RecordOf(DeviceObject);
  if (!rec) return;
  PIRP next;
  {
    std::lock_guard<std::mutex> guard(rec->queue_mu);
    if (rec->queue.empty()) {
      DeviceObject->DeviceQueue.Busy = FALSE;
      DeviceObject->CurrentIrp = nullptr;
      return;
    }
    next = rec->queue.front();
    rec->queue.pop_front();
    DeviceObject->CurrentIrp = next;
  }
  StartIo(DeviceObject, next, rec);
}

}  // extern "C"
