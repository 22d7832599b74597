// Device control: the driver's state, bytes of the card window, and the reset request.
#include "tele.h"

namespace {

using tele::InfoStruct;
using tele::InStruct;

// The window requests' range test: a non-empty run of bytes inside the window.
bool InWindow(const InStruct& in) {
  return in.nAddress < cardwin::kSize && in.nSize <= cardwin::kSize && in.nAddress + in.nSize <= cardwin::kSize &&
         in.nSize != 0;
}

NTSTATUS GetInfo(PTELE_DEVICE_EXTENSION ext, PIRP Irp, ULONG out_length) {
  DbgPrint("Tele: Entering IOCTL GetInfo\n");
  if (out_length < sizeof(InfoStruct)) return TeleComplete(Irp, STATUS_BUFFER_TOO_SMALL, 0);
  // A snapshot without the interrupt lock: its values may straddle an interrupt.
  InfoStruct info;
  info.Overflow = TeleSnapshot(&ext->nOverflow);
  info.InPos = TeleSnapshot(&ext->nInPos);
  info.OutPos = TeleSnapshot(&ext->nOutPos);
  info.InSize = TeleSnapshot(&ext->nInSize);
  info.IRQ_Num = ext->nIRQNumber;
  info.Mem_Base = ULONG(ULONG_PTR(ext->MemAddress));
  info.INT_Count = TeleSnapshot(&ext->nIntCount);
  RtlCopyMemory(Irp->AssociatedIrp.SystemBuffer, &info, sizeof info);
  return TeleComplete(Irp, STATUS_SUCCESS, sizeof info);
}

NTSTATUS SetData(PTELE_DEVICE_EXTENSION ext, PIRP Irp, ULONG in_length) {
  DbgPrint("Tele: Entering Set Data \n");
  if (in_length < sizeof(InStruct)) return TeleComplete(Irp, STATUS_BUFFER_TOO_SMALL, 0);
  PUCHAR buffer = static_cast<PUCHAR>(Irp->AssociatedIrp.SystemBuffer);
  InStruct in;
  RtlCopyMemory(&in, buffer, sizeof in);
  if (in_length < ULONGLONG(in.nSize) + sizeof(InStruct)) return TeleComplete(Irp, STATUS_BUFFER_TOO_SMALL, 0);
  if (!InWindow(in)) return TeleComplete(Irp, STATUS_INVALID_PARAMETER, 0);
  WRITE_REGISTER_BUFFER_UCHAR(ext->MemAddress + in.nAddress, buffer + sizeof(InStruct), in.nSize);
  return TeleComplete(Irp, STATUS_SUCCESS, 0);
}

NTSTATUS GetData(PTELE_DEVICE_EXTENSION ext, PIRP Irp, ULONG in_length, ULONG out_length) {
  DbgPrint("Tele: Entering Get Data \n");
  if (in_length != sizeof(InStruct)) return TeleComplete(Irp, STATUS_BUFFER_TOO_SMALL, 0);
  PUCHAR buffer = static_cast<PUCHAR>(Irp->AssociatedIrp.SystemBuffer);
  InStruct in;
  RtlCopyMemory(&in, buffer, sizeof in);
  if (out_length < in.nSize) return TeleComplete(Irp, STATUS_BUFFER_TOO_SMALL, 0);
  if (!InWindow(in)) return TeleComplete(Irp, STATUS_INVALID_PARAMETER, 0);
  READ_REGISTER_BUFFER_UCHAR(ext->MemAddress + in.nAddress, buffer, in.nSize);
  return TeleComplete(Irp, STATUS_SUCCESS, in.nSize);
}

// Holds the card in reset and queues the request; the timer releases the card at its
// next tick and completes the request at the one after. A reset request that comes while
// another is in progress holds the card again and is completed with it.
NTSTATUS Reset(PDEVICE_OBJECT device, PTELE_DEVICE_EXTENSION ext, PIRP Irp) {
  KIRQL irql;
  KeAcquireSpinLock(&ext->ResetLock, &irql);
  WRITE_REGISTER_UCHAR(ext->MemAddress + cardwin::kReset, cardwin::kResetHold);
  ext->Status = kResetHeld;
  IoStartTimer(device);
  IoMarkIrpPending(Irp);
  IoStartPacket(device, Irp, nullptr, nullptr);
  KeReleaseSpinLock(&ext->ResetLock, irql);
  return STATUS_PENDING;
}

}  // namespace

NTSTATUS statDeviceControl(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
  PTELE_DEVICE_EXTENSION ext = TeleExtension(DeviceObject);
  const ULONG in_length = stack->Parameters.DeviceIoControl.InputBufferLength;
  const ULONG out_length = stack->Parameters.DeviceIoControl.OutputBufferLength;
  switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case tele::IOCTL_TELE_GET_INFO: return GetInfo(ext, Irp, out_length);
    case tele::IOCTL_TELE_SET_DATA: return SetData(ext, Irp, in_length);
    case tele::IOCTL_TELE_GET_DATA: return GetData(ext, Irp, in_length, out_length);
    case tele::IOCTL_TELE_RESET: return Reset(DeviceObject, ext, Irp);
    default: return TeleComplete(Irp, STATUS_SUCCESS, 0);
  }
}

void statStartIo(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  (void)DeviceObject;
  (void)Irp;
  DbgPrint("Tele: Now in StartIo \n");
}
