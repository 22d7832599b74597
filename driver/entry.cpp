// Start-up and unload of the driver: registry parameters, the device and its link, the
// card window, the board reset, the event, the ring, the interrupt, the timer and the
// claim in the resource map.
#include "tele.h"

namespace {

// How far start-up got, so that a failure undoes exactly that, in reverse.
enum Stage { kNothing, kDevice, kLink, kWindow, kEvent, kRing, kInterrupt };

// The one length used to map the card window, to claim it in the resource map and to unmap it, so
// all three cover the same bytes.
const ULONG kWindowSize = cardwin::kSize;

// The interval is negated because the kernel reads a negative value as relative time in 100-ns
// units, so 10000000 waits one second and 10000 waits one millisecond; the wait blocks, so callers
// must run at passive level.
void Delay(LONGLONG hundred_ns) {
  LARGE_INTEGER interval;
  interval.QuadPart = -hundred_ns;
  KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

// Each stage implies every stage before it, so callers pass the last one that succeeded and
// resources are released newest first; the device object is deleted at every stage.
void UndoStartup(PDEVICE_OBJECT device, Stage reached) {
  PTELE_DEVICE_EXTENSION ext = TeleExtension(device);
  if (reached >= kInterrupt) IoDisconnectInterrupt(ext->InterruptObject);
  if (reached >= kRing) ExFreePool(ext->Buffer);
  if (reached >= kEvent) ZwClose(ext->Handle);
  if (reached >= kWindow) MmUnmapIoSpace(ext->MemAddress, kWindowSize);
  if (reached >= kLink) {
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, tele::kLinkNameW.text);
    IoDeleteSymbolicLink(&link);
  }
  IoDeleteDevice(device);
}

// Reads "Base" and "IRQ" from the service key's Parameters subkey; a missing key or
// value leaves 0.
NTSTATUS QueryParameters(PUNICODE_STRING RegistryPath, ULONG* base, ULONG* irq) {
  UNICODE_STRING suffix;
  RtlInitUnicodeString(&suffix, u"\\Parameters");
  // Sizes in bytes: the path's capacity, plus the suffix's capacity with its terminator, plus 2
  // more. For a 100-byte path capacity, "\Parameters" (22 bytes, capacity 24) gives 126 bytes.
  const ULONG size = ULONG(RegistryPath->MaximumLength) + suffix.MaximumLength + 2;
  PWSTR buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(NonPagedPool, size, kTelePoolTag));
  if (!buffer) {
    DbgPrint("Tele: Failed to allocate unicode buffer in DriverEntry");
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // Zeroing keeps the joined string null-terminated, since the query below takes only the raw
  // buffer.
  RtlZeroMemory(buffer, size);
  UNICODE_STRING path = {0, USHORT(size), buffer};
  RtlCopyUnicodeString(&path, RegistryPath);
  RtlAppendUnicodeStringToString(&path, &suffix);

  ULONG zero = 0;
  RTL_QUERY_REGISTRY_TABLE table[3];
  // The zeroed third entry ends the table.
  RtlZeroMemory(table, sizeof table);
  // Direct mode stores each DWORD into its EntryContext; the default of 0 is used when the value
  // is absent.
  table[0].Flags = RTL_QUERY_REGISTRY_DIRECT;
  table[0].Name = const_cast<PWSTR>(u"Base");
  table[0].EntryContext = base;
  table[0].DefaultType = REG_DWORD;
  table[0].DefaultData = &zero;
  table[0].DefaultLength = sizeof(ULONG);
  // The IRQ entry copies the Base entry's flags and default, changing only its name and target.
  table[1] = table[0];
  table[1].Name = const_cast<PWSTR>(u"IRQ");
  table[1].EntryContext = irq;
  // Being optional, a missing Parameters key is not an error, and both results stay 0.
  NTSTATUS status = RtlQueryRegistryValues(RTL_REGISTRY_ABSOLUTE | RTL_REGISTRY_OPTIONAL,
                                           path.Buffer, table, nullptr, nullptr);
  ExFreePool(buffer);
  if (!NT_SUCCESS(status)) DbgPrint("Tele: Could not query registry.\n");
  return status;
}

}  // namespace

// Holds the card's controller in reset for a second, releases it, waits a second for its
// loader and acknowledges any interrupt it left pending.
void TeleResetBoard(PUCHAR window) {
  DbgPrint("Tele: Resetuji board\n");
  // The card is held in reset for one second, then given another second after release.
  WRITE_REGISTER_UCHAR(window + cardwin::kReset, cardwin::kResetHold);
  Delay(10000000);
  WRITE_REGISTER_UCHAR(window + cardwin::kReset, cardwin::kResetRelease);
  Delay(10000000);
  (void)READ_REGISTER_UCHAR(window + cardwin::kIrqAckLow);
  (void)READ_REGISTER_UCHAR(window + cardwin::kIrqAckHigh);
  // A 1 ms pause after the acknowledge reads.
  Delay(10000);
  DbgPrint("Tele: Konec resetu\n");
}

NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath) {
  DbgPrint("Tele: Entered the Tele driver!");
  DbgPrint(" DEBUG\n");

  ULONG base = 0, irq = 0;
  NTSTATUS status = QueryParameters(RegistryPath, &base, &irq);
  if (!NT_SUCCESS(status)) return status;
  // Only IRQs 2 to 15 are accepted; a missing value reads as 0 and fails here.
  if (irq < 2 || irq > 15) {
    DbgPrint("Tele: Invalid parameters for irq.\n");
    return STATUS_INVALID_PARAMETER;
  }
  if (base == 0) {
    DbgPrint("Tele: Invalid parameters for base board.\n");
    return STATUS_INVALID_PARAMETER;
  }

  DriverObject->MajorFunction[IRP_MJ_CREATE] = statOpen;
  DriverObject->MajorFunction[IRP_MJ_CLOSE] = statClose;
  DriverObject->MajorFunction[IRP_MJ_READ] = statRead;
  DriverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = statDeviceControl;
  DriverObject->DriverStartIo = statStartIo;
  DriverObject->DriverUnload = statUnload;

  UNICODE_STRING device_name, link_name;
  RtlInitUnicodeString(&device_name, tele::kDeviceNameW.text);
  RtlInitUnicodeString(&link_name, tele::kLinkNameW.text);
  PDEVICE_OBJECT device = nullptr;
  status = IoCreateDevice(DriverObject, sizeof(TELE_DEVICE_EXTENSION), &device_name,
                          FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  // Buffered I/O is what makes the read and control handlers' SystemBuffer hold the caller's data.
  device->Flags |= DO_BUFFERED_IO;
  PTELE_DEVICE_EXTENSION ext = TeleExtension(device);
  ext->Handle = nullptr;
  ext->Event = nullptr;
  ext->Status = kResetIdle;
  ext->MemAddress = nullptr;
  ext->Buffer = nullptr;
  ext->nIRQNumber = 0;
  ext->nIntCount = 0;
  ext->nOverflow = ext->nInPos = ext->nOutPos = ext->nInSize = 0;
  // The lock is ready before any request can reach the reset handler.
  KeInitializeSpinLock(&ext->ResetLock);

  status = IoCreateSymbolicLink(&link_name, &device_name);
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(device);
    return status;
  }

  PHYSICAL_ADDRESS bus_address, window_address;
  bus_address.QuadPart = base;
  ULONG address_space = 0;  // memory
  // The address space is passed in as 0 for memory. A nonzero result means the address was
  // translated to port space, which MmMapIoSpace cannot map, so that case is rejected below.
  if (!HalTranslateBusAddress(Isa, 0, bus_address, &address_space, &window_address)) {
    DbgPrint("Tele: Nemohu mapovat adresu portu\n");
    UndoStartup(device, kLink);
    return STATUS_UNSUCCESSFUL;
  }
  if (address_space != 0) {
    UndoStartup(device, kLink);
    return STATUS_UNSUCCESSFUL;
  }
  ext->MemAddress = static_cast<PUCHAR>(MmMapIoSpace(window_address, kWindowSize, MmNonCached));
  if (!ext->MemAddress) {
    DbgPrint("Tele: Nemohu mapovat adresu portu\n");
    UndoStartup(device, kLink);
    return STATUS_UNSUCCESSFUL;
  }

  // After the reset, the loader mailbox must hold the ready value; any other byte means no card
  // answered at this base.
  TeleResetBoard(ext->MemAddress);
  if (READ_REGISTER_UCHAR(ext->MemAddress + cardwin::kLoaderMailbox) != cardwin::kLoaderReady) {
    DbgPrint("Tele: nemohu najit desku\n");
    UndoStartup(device, kWindow);
    return STATUS_DEVICE_POWERED_OFF;
  }

  // The DPC must be initialized before the interrupt is connected, because the interrupt routine
  // queues it.
  KeInitializeDpc(&device->Dpc, statDpcRoutine, device);

  UNICODE_STRING event_name;
  RtlInitUnicodeString(&event_name, tele::kEventNameW.text);
  // Both the event and its handle come back; the handle is what undo and unload close.
  ext->Event = IoCreateNotificationEvent(&event_name, &ext->Handle);
  if (!ext->Event) {
    DbgPrint("Tele: nemohu otevrit event\n");
    UndoStartup(device, kWindow);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // The event starts non-signalled, so waiters sleep until the first DPC pulses it.
  KeClearEvent(ext->Event);

  // Nonpaged, because the interrupt routine writes records into it at device level.
  ext->Buffer = static_cast<TVornakPacket*>(
      ExAllocatePoolWithTag(NonPagedPool, kRingRecords * sizeof(TVornakPacket), kTelePoolTag));
  if (!ext->Buffer) {
    DbgPrint("Tele: nmohu alokovat buffer\n");
    UndoStartup(device, kEvent);
    return STATUS_INSUFFICIENT_RESOURCES;
  }

  KIRQL irql;
  KAFFINITY affinity;
  // Level and vector both take the IRQ number on ISA bus 0.
  const ULONG vector = HalGetInterruptVector(Isa, 0, irq, irq, &irql, &affinity);
  // Latched and not shared. Once connected, the routine may run at once, which is why the window,
  // event, DPC and ring are all set up first.
  status = IoConnectInterrupt(&ext->InterruptObject, statInterruptServiceRoutine, device, nullptr,
                              vector, irql, irql, Latched, FALSE, affinity, FALSE);
  if (!NT_SUCCESS(status)) {
    DbgPrint("Tele: nemohu prevzit interrupt\n");
    UndoStartup(device, kRing);
    return status;
  }
  ext->nIRQNumber = USHORT(irq);

  // The timer gets the extension as context but only ticks once a reset request starts it.
  status = IoInitializeTimer(device, statTimerProc, ext);
  if (!NT_SUCCESS(status)) {
    DbgPrint("Tele: nemohu inicializovat timer\n");
    UndoStartup(device, kInterrupt);
    return status;
  }

  BOOLEAN got_resources = FALSE;
  // A conflict in the resource map fails start-up even though every resource is already set up.
  if (!statReportUsage(DriverObject, device, window_address, irq, affinity, &got_resources)) {
    DbgPrint("Tele: nmohu alokovat prostredky\n");
    UndoStartup(device, kInterrupt);
    return STATUS_INSUFFICIENT_RESOURCES;
  }

  DbgPrint("Tele: Driver entry Ok\n");
  return STATUS_SUCCESS;
}

// Claims one memory range and one interrupt for the device in a single full descriptor. Returns
// TRUE only when no conflict is reported; the list is freed before returning.
BOOLEAN statReportUsage(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT DeviceObject,
                        PHYSICAL_ADDRESS PortAddress, ULONG Irq, KAFFINITY Affinity,
                        PBOOLEAN GotResources) {
  // Room for the two partial descriptors: the list holds the first one already.
  const ULONG size = sizeof(CM_RESOURCE_LIST) + sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR);
  PCM_RESOURCE_LIST list =
      static_cast<PCM_RESOURCE_LIST>(ExAllocatePoolWithTag(PagedPool, size, kTelePoolTag));
  if (!list) return FALSE;
  RtlZeroMemory(list, size);
  list->Count = 1;
  CM_FULL_RESOURCE_DESCRIPTOR& full = list->List[0];
  full.InterfaceType = Isa;
  full.BusNumber = 0;
  full.PartialResourceList.Version = 0;
  full.PartialResourceList.Revision = 0;
  full.PartialResourceList.Count = 2;
  PCM_PARTIAL_RESOURCE_DESCRIPTOR memory = &full.PartialResourceList.PartialDescriptors[0];
  memory->Type = CmResourceTypeMemory;
  memory->ShareDisposition = CmResourceShareDriverExclusive;
  memory->Flags = CM_RESOURCE_MEMORY_READ_WRITE;
  memory->u.Memory.Start = PortAddress;
  memory->u.Memory.Length = kWindowSize;
  PCM_PARTIAL_RESOURCE_DESCRIPTOR interrupt = memory + 1;
  interrupt->Type = CmResourceTypeInterrupt;
  interrupt->ShareDisposition = CmResourceShareDriverExclusive;
  interrupt->Flags = CM_RESOURCE_INTERRUPT_LATCHED;
  interrupt->u.Interrupt.Level = Irq;
  interrupt->u.Interrupt.Vector = Irq;
  interrupt->u.Interrupt.Affinity = Affinity;

  // Starting as TRUE makes the result FALSE unless the call reports no conflict.
  BOOLEAN conflict = TRUE;
  IoReportResourceUsage(nullptr, DriverObject, nullptr, 0, DeviceObject, list, size, FALSE,
                        &conflict);
  *GotResources = conflict ? FALSE : TRUE;
  ExFreePool(list);
  return *GotResources;
}

// Takes the driver's single device and releases what start-up set up.
void statUnload(PDRIVER_OBJECT DriverObject) {
  DbgPrint("Tele: unload start\n");
  PDEVICE_OBJECT device = DriverObject->DeviceObject;
  PTELE_DEVICE_EXTENSION ext = TeleExtension(device);
  // An idle status means the timer has already stopped itself, so it is stopped here only while a
  // reset is in progress.
  if (ext->Status != kResetIdle) IoStopTimer(device);
  // The board reset runs while the window is still mapped, and it acknowledges any pending
  // interrupt before the interrupt is disconnected.
  TeleResetBoard(ext->MemAddress);
  IoDisconnectInterrupt(ext->InterruptObject);
  ExFreePool(ext->Buffer);
  UNICODE_STRING link;
  RtlInitUnicodeString(&link, tele::kLinkNameW.text);
  IoDeleteSymbolicLink(&link);
  ZwClose(ext->Handle);
  MmUnmapIoSpace(ext->MemAddress, kWindowSize);
  // Withdraw the claim with an empty list.
  CM_RESOURCE_LIST empty;
  // A zeroed list has a count of 0, so reporting it withdraws the device's earlier claim.
  RtlZeroMemory(&empty, sizeof empty);
  BOOLEAN conflict;
  IoReportResourceUsage(nullptr, DriverObject, nullptr, 0, device, &empty, sizeof empty, FALSE,
                        &conflict);
  IoDeleteDevice(device);
  DbgPrint("Tele: unload Ok\n");
}
