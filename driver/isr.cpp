// The capture path: the interrupt routine fills the ring from the card's packet slots,
// the DPC pulses the named event, and the I/O timer drives the reset request's phases.
#include "tele.h"

namespace {

constexpr int kAckReads = 10;

// The ring emptied, at the end of a reset.
BOOLEAN ClearRing(PVOID context) {
  PTELE_DEVICE_EXTENSION ext = static_cast<PTELE_DEVICE_EXTENSION>(context);
  TelePublish(&ext->nInPos, 0);
  TelePublish(&ext->nOutPos, 0);
  TelePublish(&ext->nInSize, 0);
  TelePublish(&ext->nOverflow, 0);
  return TRUE;
}

}  // namespace

// Each byte with its bit order reversed: the card writes line numbers and frame positions
// that way.
const UCHAR RotateTab[256] = {
#define R4(b)                                                                           \
  cardwin::CardBitOrder(b), cardwin::CardBitOrder(b + 1), cardwin::CardBitOrder(b + 2), \
      cardwin::CardBitOrder(b + 3)
#define R16(b) R4(b), R4(b + 4), R4(b + 8), R4(b + 12)
    R16(0x00), R16(0x10), R16(0x20), R16(0x30), R16(0x40), R16(0x50), R16(0x60), R16(0x70),
    R16(0x80), R16(0x90), R16(0xA0), R16(0xB0), R16(0xC0), R16(0xD0), R16(0xE0), R16(0xF0),
#undef R16
#undef R4
};

BOOLEAN statInterruptServiceRoutine(PKINTERRUPT Interrupt, PVOID Context) {
  (void)Interrupt;
  PDEVICE_OBJECT device = static_cast<PDEVICE_OBJECT>(Context);
  PTELE_DEVICE_EXTENSION ext = TeleExtension(device);
  PUCHAR window = ext->MemAddress;

  for (int i = 0; i < kAckReads; ++i) {
    (void)READ_REGISTER_UCHAR(window + cardwin::kIrqAckLow);
    (void)READ_REGISTER_UCHAR(window + cardwin::kIrqAckHigh);
  }
  TelePublish(&ext->nIntCount, ext->nIntCount + 1);

  // The ring's position and size are published once for all the slots: each publication
  // is an interlocked call.
  ULONG inPos = ext->nInPos;
  ULONG inSize = ext->nInSize;
  bool overflow = false;
  for (int slot = 0; slot < cardwin::kSlotCount; ++slot) {
    if (inSize >= kRingRecords) continue;
    PUCHAR record = window + cardwin::SlotAddress(slot);
    if (RotateTab[READ_REGISTER_UCHAR(record + offsetof(TVornakPacket, FramePos))] ==
        cardwin::kEmptyFramePos)
      continue;
    const UCHAR line = RotateTab[READ_REGISTER_UCHAR(record + offsetof(TVornakPacket, TVLineNum))];
    if (line < cardwin::kFirstTextLine || line > cardwin::kLastTextLine) continue;
    READ_REGISTER_BUFFER_UCHAR(record, reinterpret_cast<PUCHAR>(&ext->Buffer[inPos]),
                               sizeof(TVornakPacket));
    inPos = (inPos + 1) % kRingRecords;
    ++inSize;
    if (inSize == kRingRecords) {
      overflow = true;
      break;
    }
  }
  if (inPos != ext->nInPos) TelePublish(&ext->nInPos, inPos);
  if (inSize != ext->nInSize) TelePublish(&ext->nInSize, inSize);
  if (overflow) TelePublish(&ext->nOverflow, 1);

  KeInsertQueueDpc(&device->Dpc, nullptr, nullptr);
  return TRUE;
}

void statDpcRoutine(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                    PVOID SystemArgument2) {
  (void)Dpc;
  (void)SystemArgument1;
  (void)SystemArgument2;
  PTELE_DEVICE_EXTENSION ext = TeleExtension(static_cast<PDEVICE_OBJECT>(DeferredContext));
  KeSetEvent(ext->Event, 0, FALSE);
  KeClearEvent(ext->Event);
}

// Phase 2 releases the card; phase 1 completes the reset request and every reset request
// queued behind it (each of them held the card again when it came), then empties the ring.
void statTimerProc(PDEVICE_OBJECT DeviceObject, PVOID Context) {
  PTELE_DEVICE_EXTENSION ext = static_cast<PTELE_DEVICE_EXTENSION>(Context);
  PIRP finished = nullptr;  // chained through their device queue entries
  KIRQL irql;
  KeAcquireSpinLock(&ext->ResetLock, &irql);
  switch (ext->Status) {
    case kResetHeld:
      WRITE_REGISTER_UCHAR(ext->MemAddress + cardwin::kReset, cardwin::kResetRelease);
      ext->Status = kResetReleased;
      DbgPrint("Tele: Reset faze 1\n");
      break;
    case kResetReleased: {
      DbgPrint("Tele: Reset faze 2\n");
      PIRP* tail = &finished;
      while (PIRP irp = DeviceObject->CurrentIrp) {
        irp->IoStatus.Status = STATUS_SUCCESS;
        irp->IoStatus.Information = 0;
        IoStartNextPacket(DeviceObject, FALSE);
        irp->Tail.Overlay.DeviceQueueEntry.Flink = nullptr;
        *tail = irp;
        tail = reinterpret_cast<PIRP*>(&irp->Tail.Overlay.DeviceQueueEntry.Flink);
      }
      ext->Status = kResetIdle;
      KeSynchronizeExecution(ext->InterruptObject, ClearRing, ext);
      IoStopTimer(DeviceObject);
      break;
    }
    default:
      IoStopTimer(DeviceObject);
      DbgPrint("Tele: In timer ???\n");
      break;
  }
  KeReleaseSpinLock(&ext->ResetLock, irql);
  while (finished) {
    PIRP next = reinterpret_cast<PIRP>(finished->Tail.Overlay.DeviceQueueEntry.Flink);
    IoCompleteRequest(finished, IO_NO_INCREMENT);
    finished = next;
  }
}
