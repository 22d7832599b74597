// The I/O manager: handles opened through "\\.\NAME" become requests to the driver
// (create, read, write, device control, cleanup, close) with buffered I/O as Windows does
// it; completion, pending requests and the device queue.
#include <algorithm>
#include <cstring>
#include <memory>

#include "pc/devices.h"
#include "pc/stand_in_guard.h"
#include "state.h"

namespace nt::detail {

namespace {

// The Win32 error codes that user mode sees for what the I/O manager and drivers return.
enum Win32Code : uint32_t {
  kSuccess = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kNotReady = 21,
  kGenFailure = 31,
  kNotSupported = 50,
  kInvalidParameter = 87,
  kInsufficientBuffer = 122,
  kMoreData = 234,
  kMessageNotFound = 317,  // ERROR_MR_MID_NOT_FOUND: a status without a Win32 code
  kNoSuchDevice = 433,
  kNoAccess = 998,  // a buffer the caller cannot reach
  kNoSystemResources = 1450,
};

// The Win32 error code of a status (RtlNtStatusToDosError).
uint32_t Win32ErrorOf(NTSTATUS status) {
  switch (uint32_t(status)) {
    case 0x00000000:
      return kSuccess;
    case 0x80000005:
      return kMoreData;
    case 0x8000000F:
      return kNotReady;
    case 0xC0000001:
      return kGenFailure;
    case 0xC0000002:
      return kInvalidFunction;
    case 0xC0000005:
      return kNoAccess;
    case 0xC000000D:
      return kInvalidParameter;
    case 0xC000000E:
      return kNoSuchDevice;
    case 0xC0000010:
      return kInvalidFunction;
    case 0xC0000022:
      return kAccessDenied;
    case 0xC0000023:
      return kInsufficientBuffer;
    case 0xC0000034:
      return kFileNotFound;
    case 0xC000003A:
      return kPathNotFound;
    case 0xC000009A:
      return kNoSystemResources;
    case 0xC000009D:
      return kNotReady;
    case 0xC00000BB:
      return kNotSupported;
    default:
      return NT_SUCCESS(status) ? kSuccess : kMessageNotFound;
  }
}

// Most requests succeed: that answer goes inline.
inline uint32_t Win32Error(NTSTATUS status) {
  return status == STATUS_SUCCESS ? kSuccess : Win32ErrorOf(status);
}

bool IsError(NTSTATUS status) {
  return uint32_t(status) >= 0xC0000000u;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kExactBuffers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kExactBuffers = true;
#else
constexpr bool kExactBuffers = false;
#endif
#else
constexpr bool kExactBuffers = false;
#endif

// The system buffer of buffered I/O. It lives with its request: a caller that waits for a
// pending request keeps its buffer while other threads send theirs. Under the address
// sanitizer it is exactly as long as the request says, so that a driver that reaches
// beyond it is caught; otherwise a small one (a packet read) sits with the request.
class SystemBuffer {
 public:
  explicit SystemBuffer(size_t size) {
    if (size == 0) return;
    if (!kExactBuffers && size <= sizeof small_) {
      data_ = small_;
      return;
    }
    heap_.reset(new uint8_t[size]());
    data_ = heap_.get();
  }
  SystemBuffer(const SystemBuffer&) = delete;
  SystemBuffer& operator=(const SystemBuffer&) = delete;
  uint8_t* data() { return data_; }

 private:
  uint8_t small_[64] = {};
  std::unique_ptr<uint8_t[]> heap_;
  uint8_t* data_ = nullptr;
};

// All zero, as a new request starts; reached through a pointer the compiler does not
// follow, so that a new request is a copy of it (see Request).
const IRP kBlankIrp{};
const IRP* volatile g_blank_irp = &kBlankIrp;

// One request with its single stack location, built on the caller's stack.
struct Request {
  IRP irp;
  IO_STACK_LOCATION stack{};
  IrpRecord record;

  Request(PDEVICE_OBJECT device, UCHAR major, PVOID file) {
    // A blank request is copied rather than cleared: a program sends one per packet, and
    // a copy of a few dozen bytes goes in wide moves where a clear may take a slow loop.
    std::memcpy(&irp, g_blank_irp, sizeof irp);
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
  KernelThread& self = CurrentKernelThread();
  KIRQL& irql = self.irql;
  if (irql != PASSIVE_LEVEL) Finding("a request sent above PASSIVE_LEVEL");
  r.irp.IoStatus.Status = STATUS_PENDING;
  NTSTATUS status;
  {
    CallingDriver calling(self.driver, device.driver);
    status = routine(object, &r.irp);
  }
  if (irql != PASSIVE_LEVEL) {
    Finding("a dispatch routine returned above PASSIVE_LEVEL");
    irql = PASSIVE_LEVEL;
  }
  if (status == STATUS_PENDING) {
    if (!(r.stack.Control & SL_PENDING_RETURNED))
      Finding("STATUS_PENDING returned for a request not marked pending");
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
  if (r.record.done.load() && status != r.irp.IoStatus.Status &&
      !(r.stack.Control & SL_PENDING_RETURNED))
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

// A buffer that user mode passed with a length but no address: the I/O manager's copy or
// probe of it faults, as on NT.
bool Unreachable(const void* buffer, uint32_t size) {
  return !buffer && size != 0;
}

class OpenDevice : public pc::Device {
 public:
  explicit OpenDevice(std::shared_ptr<DeviceRec> device) : device_(std::move(device)) {}

  uint32_t Open(uint32_t access) {
    Request r(device_->object, IRP_MJ_CREATE, this);
    r.stack.Parameters.Create.DesiredAccess = access;
    const NTSTATUS status = Call(*device_, r);
    if (NT_SUCCESS(status)) device_->handles++;
    return Win32Error(status);
  }

  uint32_t Read(void* buffer, uint32_t size, uint32_t* done) override {
    *done = 0;
    if (device_->deleted) return kNoSuchDevice;
    if (Unreachable(buffer, size)) return kNoAccess;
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
    *done = uint32_t(Moved(r, size));
    if (Buffered() && *done) std::memcpy(buffer, system.data(), *done);
    return Win32Error(status);
  }

  uint32_t Write(const void* buffer, uint32_t size, uint32_t* done) override {
    *done = 0;
    if (device_->deleted) return kNoSuchDevice;
    if (Unreachable(buffer, size)) return kNoAccess;
    Request r(device_->object, IRP_MJ_WRITE, this);
    r.stack.Parameters.Write.Length = size;
    SystemBuffer system(size);
    if (size) std::memcpy(system.data(), buffer, size);
    r.irp.AssociatedIrp.SystemBuffer = system.data();
    const NTSTATUS status = Call(*device_, r);
    if (IsError(status)) return Win32Error(status);
    *done = uint32_t(Moved(r, size));
    return Win32Error(status);
  }

  uint32_t Control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                   uint32_t* done) override {
    *done = 0;
    if (device_->deleted) return kNoSuchDevice;
    const ULONG method = METHOD_FROM_CTL_CODE(code);
    // The I/O manager copies or probes the buffers of every method but the last.
    if (method != METHOD_NEITHER && (Unreachable(in, in_size) || Unreachable(out, out_size)))
      return kNoAccess;
    Request r(device_->object, IRP_MJ_DEVICE_CONTROL, this);
    auto& p = r.stack.Parameters.DeviceIoControl;
    p.IoControlCode = code;
    p.InputBufferLength = in_size;
    p.OutputBufferLength = out_size;
    if (method == METHOD_NEITHER) {
      // The driver gets the caller's own buffers.
      p.Type3InputBuffer = const_cast<void*>(in);
      r.irp.UserBuffer = out;
      const NTSTATUS status = Call(*device_, r);
      if (!IsError(status)) *done = uint32_t(Moved(r, p.OutputBufferLength));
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
    *done = uint32_t(Moved(r, p.OutputBufferLength));
    if (method == METHOD_BUFFERED && *done) std::memcpy(out, system.data(), *done);
    return Win32Error(status);
  }

  void Close() override {
    if (!device_->deleted) {
      Request cleanup(device_->object, IRP_MJ_CLEANUP, this);
      Call(*device_, cleanup);
      Request close(device_->object, IRP_MJ_CLOSE, this);
      Call(*device_, close);
    }
    pc::MachineLock lock = pc::LockMachine();
    device_->handles--;
    K().handles_closed.NotifyAll();
  }

 private:
  bool Buffered() const { return (device_->object->Flags & DO_BUFFERED_IO) != 0; }
  std::shared_ptr<DeviceRec> device_;
};

}  // namespace

// "\\.\NAME" is the link \DosDevices\NAME, found without regard to case.
void InstallDeviceResolver() {
  pc::SetDeviceResolver(
      [](const std::string& name, uint32_t access, uint32_t* error) -> std::shared_ptr<pc::Device> {
        if (!KernelIfRunning()) return nullptr;
        std::shared_ptr<DeviceRec> device = FindDevice("\\DosDevices\\" + name);
        if (!device || device->deleted) {
          *error = kFileNotFound;
          return nullptr;
        }
        auto open = std::make_shared<OpenDevice>(device);
        if (uint32_t e = open->Open(access); e != kSuccess) {
          *error = e;
          return nullptr;
        }
        return open;
      });
  pc::SetEventResolver(ResolveNamedEvent);
}

}  // namespace nt::detail

using namespace nt::detail;

namespace {

// Counts a completion and returns the count before it. Where threads take turns, one
// runs at a time, and a plain count does without a locked instruction per request.
int CountCompletion(std::atomic<int>& completions) {
  if (pc::ThreadsRunAtOnce()) return completions.fetch_add(1);
  const int before = completions.load(std::memory_order_relaxed);
  completions.store(before + 1, std::memory_order_relaxed);
  return before;
}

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
  CheckIrql("IoCompleteRequest", DISPATCH_LEVEL);
  auto* record = static_cast<IrpRecord*>(Irp->KernelPrivate);
  if (CountCompletion(record->completions) != 0) {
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
    // Read by the caller on its own thread once the dispatch routine returns.
    record->done.store(true, std::memory_order_release);
  }
}

NTKERNELAPI VOID NTAPI IoStartPacket(PDEVICE_OBJECT DeviceObject, PIRP Irp, PULONG Key,
                                     PDRIVER_CANCEL CancelFunction) {
  CheckIrql("IoStartPacket", DISPATCH_LEVEL);
  if (Key || CancelFunction)
    Unsupported("IoStartPacket", "sort keys and cancel routines are not supported (ignored)");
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
  if (CurrentIrql() != DISPATCH_LEVEL) Finding("IoStartNextPacket not at DISPATCH_LEVEL");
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
