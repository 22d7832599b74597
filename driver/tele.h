// The tele driver's private header: its device extension and its routines by role.
#pragma once

#include <ntddk.h>

#include "card_window.h"
#include "tele_requests.h"
#include "vornak_packet.h"

// The ring of accepted packets.
inline constexpr ULONG kRingRecords = 1000;
// Every pool allocation of the driver carries the default tag.
inline constexpr ULONG kTelePoolTag = POOL_DEFAULT_TAG;

// Reset phases of the reset request, advanced by the I/O timer.
enum : USHORT { kResetIdle = 0, kResetReleased = 1, kResetHeld = 2 };

// Zero-filled by the I/O manager together with the device object. Who changes each field,
// and under which lock or at which level:
typedef struct _TELE_DEVICE_EXTENSION {
  PKINTERRUPT InterruptObject;  // start-up only (PASSIVE_LEVEL)
  HANDLE Handle;                // start-up; closed at unload
  PKEVENT Event;                // start-up; pulsed by the DPC (DISPATCH_LEVEL)
  USHORT Status;                // reset request and timer, both under ResetLock
  PUCHAR MemAddress;            // start-up only: the mapped card window
  TVornakPacket* Buffer;        // start-up only: the ring of kRingRecords records
  USHORT nIRQNumber;            // start-up only
  // The ring fields change in the interrupt routine and, elsewhere, only inside
  // KeSynchronizeExecution on InterruptObject. The information request reads them
  // without the lock, so they are stored and loaded whole (see TelePublish).
  ULONG nIntCount;  // interrupt routine
  ULONG nOverflow;  // interrupt routine, read, timer
  ULONG nInPos;     // interrupt routine, timer
  ULONG nOutPos;    // read, timer
  ULONG nInSize;    // interrupt routine, read, timer
  // Orders reset requests against the timer's phases (taken at DISPATCH_LEVEL).
  KSPIN_LOCK ResetLock;
} TELE_DEVICE_EXTENSION, *PTELE_DEVICE_EXTENSION;

// A field that the information request may read at any time: stored whole, and read with
// the kernel's interlocked call (a compare with itself reads without changing it). Every
// writer holds the interrupt's lock, so a store that keeps its place after what it
// publishes is enough: no locked instruction for each packet taken.
static inline void TelePublish(ULONG* field, ULONG value) {
  WriteULongRelease(field, value);
}
static inline ULONG TeleSnapshot(const ULONG* field) {
  return ULONG(InterlockedCompareExchange(
      reinterpret_cast<volatile LONG*>(const_cast<ULONG*>(field)), 0, 0));
}

// entry.cpp
extern "C" __attribute__((visibility("default"))) DRIVER_INITIALIZE DriverEntry;
DRIVER_UNLOAD statUnload;
BOOLEAN statReportUsage(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT DeviceObject,
                        PHYSICAL_ADDRESS PortAddress, ULONG Irq, KAFFINITY Affinity,
                        PBOOLEAN GotResources);
void TeleResetBoard(PUCHAR window);

// isr.cpp
KSERVICE_ROUTINE statInterruptServiceRoutine;
KDEFERRED_ROUTINE statDpcRoutine;
IO_TIMER_ROUTINE statTimerProc;
extern const UCHAR RotateTab[256];

// read.cpp
DRIVER_DISPATCH statOpen;
DRIVER_DISPATCH statClose;
DRIVER_DISPATCH statRead;

// control.cpp
DRIVER_DISPATCH statDeviceControl;
DRIVER_STARTIO statStartIo;

// Completes a request with no priority boost and returns its status: the one exit of
// every dispatch routine that finishes its request at once.
static inline NTSTATUS TeleComplete(PIRP Irp, NTSTATUS status, ULONG_PTR information) {
  Irp->IoStatus.Status = status;
  Irp->IoStatus.Information = information;
  IoCompleteRequest(Irp, IO_NO_INCREMENT);
  return status;
}

static inline PTELE_DEVICE_EXTENSION TeleExtension(PDEVICE_OBJECT DeviceObject) {
  return static_cast<PTELE_DEVICE_EXTENSION>(DeviceObject->DeviceExtension);
}
