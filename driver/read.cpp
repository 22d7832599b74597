// Open, close and read: a read takes the oldest record of the ring, or nothing.
#include "tele.h"

namespace {

struct Take {
  PTELE_DEVICE_EXTENSION ext;
  PVOID destination;
  BOOLEAN taken;
};

// Runs synchronized with the interrupt routine. The record is copied here too: once the
// count says it is taken, the interrupt routine may reuse it, and a second reader must
// not see the same record.
BOOLEAN TakeRecord(PVOID context) {
  Take* take = static_cast<Take*>(context);
  PTELE_DEVICE_EXTENSION ext = take->ext;
  if (ext->nInSize == 0) {
    take->taken = FALSE;
    return TRUE;
  }
  RtlCopyMemory(take->destination, &ext->Buffer[ext->nOutPos], sizeof(TVornakPacket));
  TelePublish(&ext->nOutPos, (ext->nOutPos + 1) % kRingRecords);
  TelePublish(&ext->nInSize, ext->nInSize - 1);
  // Under the interrupt lock the flag reads plainly; clearing a clear flag would cost an
  // interlocked call per packet.
  if (ext->nOverflow) TelePublish(&ext->nOverflow, 0);
  take->taken = TRUE;
  return TRUE;
}

}  // namespace

NTSTATUS statOpen(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  (void)DeviceObject;
  DbgPrint("Tele: Opened!!\n");
  return TeleComplete(Irp, STATUS_SUCCESS, 0);
}

NTSTATUS statClose(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  (void)DeviceObject;
  DbgPrint("Tele: Closed!!\n");
  return TeleComplete(Irp, STATUS_SUCCESS, 0);
}

NTSTATUS statRead(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
  if (stack->Parameters.Read.Length != sizeof(TVornakPacket))
    return TeleComplete(Irp, STATUS_INVALID_PARAMETER, 0);
  PTELE_DEVICE_EXTENSION ext = TeleExtension(DeviceObject);
  Take take = {ext, Irp->AssociatedIrp.SystemBuffer, FALSE};
  KeSynchronizeExecution(ext->InterruptObject, TakeRecord, &take);
  return TeleComplete(Irp, STATUS_SUCCESS, take.taken ? sizeof(TVornakPacket) : 0);
}
