// A driver with the mistakes the verifier is there to catch: it completes reads twice,
// returns from writes without completing them, and at unload leaves pool behind and
// forgets to withdraw its claim in the resource map.
#include <ntddk.h>

namespace {

// The tag the verifier quotes when it reports the pool left at unload.
constexpr ULONG kTag = 0x746C7546;  // "Fult"

PVOID g_leaked;

// Serves both create and close: it completes at once with success and no data.
NTSTATUS Open(PDEVICE_OBJECT, PIRP irp) {
  irp->IoStatus.Status = STATUS_SUCCESS;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return STATUS_SUCCESS;
}

NTSTATUS ReadTwice(PDEVICE_OBJECT, PIRP irp) {
  irp->IoStatus.Status = STATUS_SUCCESS;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  // The test expects the verifier to report this second completion of the same IRP.
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return STATUS_SUCCESS;
}

// Returns success without completing the IRP or marking it pending.
NTSTATUS WriteNever(PDEVICE_OBJECT, PIRP) {
  return STATUS_SUCCESS;
}

void Unload(PDRIVER_OBJECT driver) {
  UNICODE_STRING link;
  RtlInitUnicodeString(&link, u"\\DosDevices\\Faulty");
  // The link is deleted before the device, and nothing is reported to the resource map here.
  IoDeleteSymbolicLink(&link);
  IoDeleteDevice(driver->DeviceObject);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver,
                                                                       PUNICODE_STRING) {
  UNICODE_STRING name, link;
  RtlInitUnicodeString(&name, u"\\Device\\Faulty");
  RtlInitUnicodeString(&link, u"\\DosDevices\\Faulty");
  PDEVICE_OBJECT device;
  // No device extension and not exclusive.
  NTSTATUS status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  device->Flags |= DO_BUFFERED_IO;
  IoCreateSymbolicLink(&link, &name);
  driver->MajorFunction[IRP_MJ_CREATE] = Open;
  driver->MajorFunction[IRP_MJ_CLOSE] = Open;
  driver->MajorFunction[IRP_MJ_READ] = ReadTwice;
  driver->MajorFunction[IRP_MJ_WRITE] = WriteNever;
  driver->DriverUnload = Unload;
  // The test expects this allocation reported as "100 bytes of pool".
  g_leaked = ExAllocatePoolWithTag(NonPagedPool, 100, kTag);
  CM_RESOURCE_LIST list;
  RtlZeroMemory(&list, sizeof list);
  list.Count = 1;
  list.List[0].InterfaceType = Isa;
  list.List[0].PartialResourceList.Count = 1;
  CM_PARTIAL_RESOURCE_DESCRIPTOR& memory = list.List[0].PartialResourceList.PartialDescriptors[0];
  memory.Type = CmResourceTypeMemory;
  memory.u.Memory.Start.QuadPart = 0xE0000;
  memory.u.Memory.Length = 0x1000;
  BOOLEAN conflict = FALSE;
  // Claims one ISA memory range, 0xE0000 of length 0x1000, for the device. At unload the test
  // expects it reported as "memory E0000+1000". Neither the returned status nor conflict is
  // checked.
  IoReportResourceUsage(nullptr, driver, nullptr, 0, device, &list, sizeof list, FALSE, &conflict);
  return STATUS_SUCCESS;
}
