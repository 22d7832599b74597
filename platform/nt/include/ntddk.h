/* The kernel interface that NT drivers are written against: types, constants and the
   calls of the I/O manager, the HAL, the kernel, the executive, the run-time library and
   the debugger that this machine's kernel offers. The calls are exports of ntoskrnl. */
#ifndef VORNAK_NTDDK_H
#define VORNAK_NTDDK_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
/* NT_STATIC_ASSERT spells the compile-time check in whichever language includes the header. Under
   C++ every declaration up to the closing brace at the end also gets C linkage, so a driver
   written in either language names the same kernel exports. */
#define NT_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define NT_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

#define NTAPI
/* NTAPI, IN, OUT and OPTIONAL expand to nothing. NTKERNELAPI gives the kernel's definitions
   default visibility, so they stay in the shared object's dynamic symbol table, where a driver
   opened with dlopen resolves its imports by name. */
#define NTKERNELAPI __attribute__((visibility("default")))
#define IN
#define OUT
#define OPTIONAL
#ifndef VOID
#define VOID void
#endif

/* ---- Basic types (those of 32-bit NT) ---- */
typedef uint8_t UCHAR, *PUCHAR;
/* BOOLEAN is one byte, and TRUE and FALSE are 1 and 0, so a field such as IRP.Cancel takes exactly
   one byte of the structure layouts below. */
typedef uint8_t BOOLEAN, *PBOOLEAN;
typedef char CHAR, *PCHAR;
typedef char CCHAR;
typedef int16_t CSHORT, SHORT;
typedef uint16_t USHORT, *PUSHORT;
typedef int32_t LONG, *PLONG;
typedef uint32_t ULONG, *PULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
/* ULONG_PTR, SIZE_T, HANDLE and KSPIN_LOCK follow the host's pointer width, while ULONG and LONG
   stay 32 bits whatever the host is. */
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR SIZE_T;
typedef void* PVOID;
typedef void *HANDLE, **PHANDLE;
typedef LONG NTSTATUS;
typedef UCHAR KIRQL, *PKIRQL;
typedef ULONG KAFFINITY, *PKAFFINITY; /* one processor set of a 32-bit system */
typedef ULONG ACCESS_MASK;
#ifdef __cplusplus
/* In C++, WCHAR is char16_t, so a std::u16string's data() or a u"" literal can serve as a PWSTR.
   In C it is a 16-bit integer of the same size. */
typedef char16_t WCHAR;
#else
typedef uint16_t WCHAR;
#endif
typedef WCHAR *PWSTR, *PWCH;
typedef const WCHAR* PCWSTR;
typedef const char* PCSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* LowPart and HighPart overlay QuadPart. On a little-endian host, LowPart holds bits 0-31 and the
   signed HighPart holds bits 32-63. */
typedef union _LARGE_INTEGER {
  struct {
    ULONG LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;
typedef LARGE_INTEGER PHYSICAL_ADDRESS, *PPHYSICAL_ADDRESS;

/* A UNICODE_STRING holds Length / 2 characters, and nothing requires a zero after them. For
   example, "\Driver\Tele" has 12 characters, so Length is 24. */
typedef struct _UNICODE_STRING {
  USHORT Length;        /* bytes, without a terminating zero */
  USHORT MaximumLength; /* bytes of Buffer */
  PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING* PCUNICODE_STRING;

/* Flink points to the next entry and Blink to the previous one. KDPC and KDEVICE_QUEUE embed an
   entry, so a list can link them without allocating anything. */
typedef struct _LIST_ENTRY {
  struct _LIST_ENTRY* Flink;
  struct _LIST_ENTRY* Blink;
} LIST_ENTRY, *PLIST_ENTRY;

/* ---- Status values ---- */
#define NT_SUCCESS(s) (((NTSTATUS)(s)) >= 0)
/* NT_SUCCESS casts to a signed LONG, so every value below with the top bit set counts as a
   failure. That includes the 0x8... warnings STATUS_BUFFER_OVERFLOW and STATUS_DEVICE_POWERED_OFF.
   STATUS_PENDING is positive, so it counts as success. */
#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)
#define STATUS_PENDING ((NTSTATUS)0x00000103L)
#define STATUS_BUFFER_OVERFLOW ((NTSTATUS)0x80000005L)
#define STATUS_DEVICE_POWERED_OFF ((NTSTATUS)0x8000000FL)
#define STATUS_UNSUCCESSFUL ((NTSTATUS)0xC0000001L)
#define STATUS_NOT_IMPLEMENTED ((NTSTATUS)0xC0000002L)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000DL)
#define STATUS_INVALID_DEVICE_REQUEST ((NTSTATUS)0xC0000010L)
#define STATUS_ACCESS_DENIED ((NTSTATUS)0xC0000022L)
#define STATUS_BUFFER_TOO_SMALL ((NTSTATUS)0xC0000023L)
#define STATUS_OBJECT_TYPE_MISMATCH ((NTSTATUS)0xC0000024L)
#define STATUS_OBJECT_NAME_INVALID ((NTSTATUS)0xC0000033L)
#define STATUS_OBJECT_NAME_NOT_FOUND ((NTSTATUS)0xC0000034L)
#define STATUS_OBJECT_NAME_COLLISION ((NTSTATUS)0xC0000035L)
#define STATUS_OBJECT_PATH_NOT_FOUND ((NTSTATUS)0xC000003AL)
#define STATUS_CONFLICTING_ADDRESSES ((NTSTATUS)0xC0000018L)
#define STATUS_INSUFFICIENT_RESOURCES ((NTSTATUS)0xC000009AL)
#define STATUS_DEVICE_NOT_CONNECTED ((NTSTATUS)0xC000009DL)
#define STATUS_NOT_SUPPORTED ((NTSTATUS)0xC00000BBL)
#define STATUS_NO_SUCH_DEVICE ((NTSTATUS)0xC000000EL)
#define STATUS_DRIVER_UNABLE_TO_LOAD ((NTSTATUS)0xC000026CL)

/* ---- Interrupt request levels ---- */
#define PASSIVE_LEVEL 0
/* The levels rise with priority: code at one level holds off work of that level and below.
   StartService records a verifier finding when a DriverEntry returns at any level other than
   PASSIVE_LEVEL. */
#define APC_LEVEL 1
#define DISPATCH_LEVEL 2
#define PROFILE_LEVEL 27
#define HIGH_LEVEL 31

/* ---- Pool ---- */
typedef enum _POOL_TYPE { NonPagedPool = 0, PagedPool = 1 } POOL_TYPE;

/* ---- Memory mapping ---- */
typedef enum _MEMORY_CACHING_TYPE { MmNonCached = 0, MmCached = 1 } MEMORY_CACHING_TYPE;

/* ---- Buses and interrupts ---- */
typedef enum _INTERFACE_TYPE {
  /* These values are given explicitly because they pass unchanged to the HAL calls and into
     CM_FULL_RESOURCE_DESCRIPTOR.InterfaceType. */
  InterfaceTypeUndefined = -1,
  Internal = 0,
  Isa = 1,
  Eisa = 2,
  MicroChannel = 3,
  PCIBus = 5
} INTERFACE_TYPE;
/* LevelSensitive and Latched have the same values as CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE and
   CM_RESOURCE_INTERRUPT_LATCHED. */
typedef enum _KINTERRUPT_MODE { LevelSensitive = 0, Latched = 1 } KINTERRUPT_MODE;

/* ---- Objects the drivers see ---- */
struct _DEVICE_OBJECT;
/* These forward declarations let the routine types below name the objects before the objects'
   layouts are given. */
struct _DRIVER_OBJECT;
struct _IRP;
struct _KDPC;
struct _KINTERRUPT;
/* A PKINTERRUPT is never defined in this header. A driver only holds the pointer that
   IoConnectInterrupt returns and passes it back to KeSynchronizeExecution and
   IoDisconnectInterrupt. */
typedef struct _KINTERRUPT* PKINTERRUPT;
typedef ULONG_PTR KSPIN_LOCK, *PKSPIN_LOCK;
typedef struct _IO_TIMER* PIO_TIMER;

/* The routine gets its DPC, the DeferredContext given to KeInitializeDpc, and the two arguments
   given to KeInsertQueueDpc. Through IoRequestDpc these are the device object, the IRP and the
   caller's context. */
typedef VOID KDEFERRED_ROUTINE(struct _KDPC* Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                               PVOID SystemArgument2);
typedef KDEFERRED_ROUTINE* PKDEFERRED_ROUTINE;

/* The caller owns the storage of a DPC, for example the one embedded in DEVICE_OBJECT.
   KeInitializeDpc sets its routine and context before it is first queued. */
typedef struct _KDPC {
  CSHORT Type;
  UCHAR Number;
  UCHAR Importance;
  LIST_ENTRY DpcListEntry;
  PKDEFERRED_ROUTINE DeferredRoutine;
  PVOID DeferredContext;
  PVOID SystemArgument1;
  PVOID SystemArgument2;
  volatile ULONG_PTR Lock; /* nonzero while the DPC waits in the queue */
} KDPC, *PKDPC;

/* SignalState holds an object's current signal state, and WaitListHead links whatever waits for
   it. */
typedef struct _DISPATCHER_HEADER {
  UCHAR Type;
  UCHAR Absolute;
  UCHAR Size;
  UCHAR Inserted;
  LONG SignalState;
  LIST_ENTRY WaitListHead;
} DISPATCHER_HEADER;

typedef enum _EVENT_TYPE { NotificationEvent = 0, SynchronizationEvent = 1 } EVENT_TYPE;

typedef struct _KEVENT {
  DISPATCHER_HEADER Header;
  PVOID Object; /* the kernel's side of the event */
} KEVENT, *PKEVENT, *PRKEVENT;

/* A device's queue of packets that IoStartPacket and IoStartNextPacket feed to the driver's
   StartIo routine one at a time. Busy says whether a packet is being worked on. */
typedef struct _KDEVICE_QUEUE {
  CSHORT Type;
  CSHORT Size;
  LIST_ENTRY DeviceListHead;
  KSPIN_LOCK Lock;
  BOOLEAN Busy;
} KDEVICE_QUEUE, *PKDEVICE_QUEUE;

/* Status and Pointer share storage, so only one of them is meaningful at a time. DefaultDispatch
   sets Information to 0 when it refuses a request. */
typedef struct _IO_STATUS_BLOCK {
  union {
    NTSTATUS Status;
    PVOID Pointer;
  };
  ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

/* A dispatch routine either completes the IRP with IoCompleteRequest and returns its status, as
   DefaultDispatch does, or marks it pending and returns STATUS_PENDING. */
typedef NTSTATUS DRIVER_DISPATCH(struct _DEVICE_OBJECT* DeviceObject, struct _IRP* Irp);
typedef DRIVER_DISPATCH* PDRIVER_DISPATCH;
typedef VOID DRIVER_STARTIO(struct _DEVICE_OBJECT* DeviceObject, struct _IRP* Irp);
typedef DRIVER_STARTIO* PDRIVER_STARTIO;
typedef VOID DRIVER_UNLOAD(struct _DRIVER_OBJECT* DriverObject);
typedef DRIVER_UNLOAD* PDRIVER_UNLOAD;
/* StartService calls this with the driver object it filled in and the service's registry path, for
   example "\Registry\Machine\System\CurrentControlSet\Services\Tele". */
typedef NTSTATUS DRIVER_INITIALIZE(struct _DRIVER_OBJECT* DriverObject,
                                   PUNICODE_STRING RegistryPath);
typedef DRIVER_INITIALIZE* PDRIVER_INITIALIZE;
typedef VOID DRIVER_CANCEL(struct _DEVICE_OBJECT* DeviceObject, struct _IRP* Irp);
typedef DRIVER_CANCEL* PDRIVER_CANCEL;
/* The routine returns TRUE when the interrupt came from its own device. This matters when the
   vector is shared. */
typedef BOOLEAN KSERVICE_ROUTINE(PKINTERRUPT Interrupt, PVOID ServiceContext);
typedef KSERVICE_ROUTINE* PKSERVICE_ROUTINE;
typedef BOOLEAN KSYNCHRONIZE_ROUTINE(PVOID SynchronizeContext);
typedef KSYNCHRONIZE_ROUTINE* PKSYNCHRONIZE_ROUTINE;
/* The timer routine receives the device and the context given to IoInitializeTimer. */
typedef VOID IO_TIMER_ROUTINE(struct _DEVICE_OBJECT* DeviceObject, PVOID Context);
typedef IO_TIMER_ROUTINE* PIO_TIMER_ROUTINE;

/* A major function code indexes DRIVER_OBJECT.MajorFunction and appears as
   IO_STACK_LOCATION.MajorFunction. */
#define IRP_MJ_CREATE 0x00
#define IRP_MJ_CLOSE 0x02
#define IRP_MJ_READ 0x03
#define IRP_MJ_WRITE 0x04
#define IRP_MJ_DEVICE_CONTROL 0x0e
#define IRP_MJ_INTERNAL_DEVICE_CONTROL 0x0f
#define IRP_MJ_SHUTDOWN 0x10
#define IRP_MJ_CLEANUP 0x12
/* MajorFunction therefore has 0x1c (28) entries. StartService points every one at DefaultDispatch
   before calling DriverEntry, so any code the driver does not claim fails with
   STATUS_INVALID_DEVICE_REQUEST. */
#define IRP_MJ_MAXIMUM_FUNCTION 0x1b

/* StartService fills Type (4), Size, DriverInit, DriverName and MajorFunction before DriverEntry
   runs. Unload calls DriverUnload only when the driver set it. */
typedef struct _DRIVER_OBJECT {
  CSHORT Type;
  CSHORT Size;
  struct _DEVICE_OBJECT* DeviceObject; /* the driver's devices, newest first */
  ULONG Flags;
  PVOID DriverStart;
  ULONG DriverSize;
  PVOID DriverSection;
  PVOID DriverExtension;
  UNICODE_STRING DriverName;
  PUNICODE_STRING HardwareDatabase;
  PVOID FastIoDispatch;
  PDRIVER_INITIALIZE DriverInit;
  PDRIVER_STARTIO DriverStartIo;
  PDRIVER_UNLOAD DriverUnload;
  PDRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1];
} DRIVER_OBJECT, *PDRIVER_OBJECT;

/* These flags go in DEVICE_OBJECT.Flags. DO_BUFFERED_IO and DO_DIRECT_IO choose how read and write
   data reach the driver: either through IRP.AssociatedIrp.SystemBuffer or through MdlAddress. */
#define DO_BUFFERED_IO 0x00000004
#define DO_EXCLUSIVE 0x00000008
#define DO_DIRECT_IO 0x00000010
#define DO_DEVICE_INITIALIZING 0x00000080

#ifndef FILE_DEVICE_UNKNOWN
/* This device type is used both for DEVICE_OBJECT.DeviceType and as the top 16 bits of a CTL_CODE. */
#define FILE_DEVICE_UNKNOWN 0x00000022
#endif

typedef struct _DEVICE_OBJECT {
  CSHORT Type;
  USHORT Size;
  LONG ReferenceCount;
  struct _DRIVER_OBJECT* DriverObject;
  /* NextDevice links the driver's devices in the list that starts at DRIVER_OBJECT.DeviceObject. */
  struct _DEVICE_OBJECT* NextDevice;
  struct _DEVICE_OBJECT* AttachedDevice;
  struct _IRP* CurrentIrp;
  PIO_TIMER Timer;
  ULONG Flags;
  ULONG Characteristics;
  /* DeviceExtension is the driver's own per-device storage, of the DeviceExtensionSize bytes it
     asked IoCreateDevice for. */
  PVOID DeviceExtension;
  ULONG DeviceType;
  CCHAR StackSize;
  ULONG AlignmentRequirement;
  KDEVICE_QUEUE DeviceQueue;
  /* This DPC is the one IoInitializeDpcRequest sets up and IoRequestDpc queues. */
  KDPC Dpc;
} DEVICE_OBJECT, *PDEVICE_OBJECT;

/* Only the member of Parameters that belongs to MajorFunction is meaningful. For example, an
   IRP_MJ_DEVICE_CONTROL request fills DeviceIoControl. */
typedef struct _IO_STACK_LOCATION {
  UCHAR MajorFunction;
  UCHAR MinorFunction;
  UCHAR Flags;
  UCHAR Control;
  union {
    struct {
      ACCESS_MASK DesiredAccess;
      ULONG Options;
      USHORT FileAttributes;
      USHORT ShareAccess;
    } Create;
    struct {
      ULONG Length;
      ULONG Key;
      LARGE_INTEGER ByteOffset;
    } Read;
    struct {
      ULONG Length;
      ULONG Key;
      LARGE_INTEGER ByteOffset;
    } Write;
    struct {
      ULONG OutputBufferLength;
      ULONG InputBufferLength;
      ULONG IoControlCode;
      /* Type3InputBuffer carries the caller's input pointer for METHOD_NEITHER codes, where the
         I/O manager makes no system copy. */
      PVOID Type3InputBuffer;
    } DeviceIoControl;
    struct {
      PVOID Argument1;
      PVOID Argument2;
      PVOID Argument3;
      PVOID Argument4;
    } Others;
  } Parameters;
  PDEVICE_OBJECT DeviceObject;
  PVOID FileObject;
} IO_STACK_LOCATION, *PIO_STACK_LOCATION;

/* IoMarkIrpPending sets this bit in IO_STACK_LOCATION.Control. */
#define SL_PENDING_RETURNED 0x01

typedef struct _IRP {
  CSHORT Type;
  USHORT Size;
  PVOID MdlAddress;
  ULONG Flags;
  union {
    struct _IRP* MasterIrp;
    PVOID SystemBuffer; /* buffered I/O: the system's copy of the caller's data */
  } AssociatedIrp;
  IO_STATUS_BLOCK IoStatus;
  CCHAR StackCount;
  CCHAR CurrentLocation;
  BOOLEAN PendingReturned;
  BOOLEAN Cancel;
  KIRQL CancelIrql;
  PDRIVER_CANCEL CancelRoutine;
  PVOID UserBuffer;
  struct {
    struct {
      LIST_ENTRY DeviceQueueEntry;
      PVOID Thread;
      /* CurrentStackLocation is what IoGetCurrentIrpStackLocation returns: the stack location
         meant for the driver now handling the IRP. */
      PIO_STACK_LOCATION CurrentStackLocation;
    } Overlay;
  } Tail;
  PVOID KernelPrivate; /* the I/O manager's own record of the request */
} IRP, *PIRP;

/* IO_NO_INCREMENT is the priority boost of 0 that DefaultDispatch passes to IoCompleteRequest. */
#define IO_NO_INCREMENT 0

static inline PIO_STACK_LOCATION IoGetCurrentIrpStackLocation(PIRP Irp) {
  return Irp->Tail.Overlay.CurrentStackLocation;
}
/* A dispatch routine calls this before it returns STATUS_PENDING, so the pending state is recorded
   in the current stack location. */
static inline VOID IoMarkIrpPending(PIRP Irp) {
  IoGetCurrentIrpStackLocation(Irp)->Control |= SL_PENDING_RETURNED;
}

/* ---- Control codes ---- */
#ifndef CTL_CODE
#define CTL_CODE(DeviceType, Function, Method, Access)                                \
  (((ULONG)(DeviceType) << 16) | ((ULONG)(Access) << 14) | ((ULONG)(Function) << 2) | \
   (ULONG)(Method))
#endif
#ifndef METHOD_BUFFERED
/* CTL_CODE packs the device type into bits 16-31, the access into bits 14-15, the function into
   bits 2-13 and the method into bits 0-1. For example, CTL_CODE(FILE_DEVICE_UNKNOWN, 0x800,
   METHOD_BUFFERED, FILE_ANY_ACCESS) is 0x220000 | 0x2000 | 0 = 0x222000. */
#define METHOD_BUFFERED 0
#endif
#ifndef METHOD_IN_DIRECT
#define METHOD_IN_DIRECT 1
#endif
#ifndef METHOD_OUT_DIRECT
#define METHOD_OUT_DIRECT 2
#endif
#ifndef METHOD_NEITHER
#define METHOD_NEITHER 3
#endif
#ifndef FILE_ANY_ACCESS
#define FILE_ANY_ACCESS 0
#endif
/* METHOD_FROM_CTL_CODE keeps only the low two bits. For example, 0x222003 gives 3, which is
   METHOD_NEITHER. */
#define METHOD_FROM_CTL_CODE(c) ((ULONG)((c)&3))

/* ---- Registry ---- */
#define REG_NONE 0
/* These are the value types that RTL_QUERY_REGISTRY_ROUTINE receives as ValueType and that
   RTL_QUERY_REGISTRY_TABLE.DefaultType names. */
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

/* RTL_REGISTRY_ABSOLUTE and RTL_REGISTRY_SERVICES are choices for RelativeTo.
   RTL_REGISTRY_OPTIONAL is a separate high bit that is ORed onto either of them. */
#define RTL_REGISTRY_ABSOLUTE 0
#define RTL_REGISTRY_SERVICES 1
#define RTL_REGISTRY_OPTIONAL 0x80000000
/* The RTL_QUERY_REGISTRY_ flags are bits ORed into one table entry's Flags. */
#define RTL_QUERY_REGISTRY_SUBKEY 0x00000001
#define RTL_QUERY_REGISTRY_TOPKEY 0x00000002
#define RTL_QUERY_REGISTRY_REQUIRED 0x00000004
#define RTL_QUERY_REGISTRY_NOVALUE 0x00000008
#define RTL_QUERY_REGISTRY_NOEXPAND 0x00000010
#define RTL_QUERY_REGISTRY_DIRECT 0x00000020
#define RTL_QUERY_REGISTRY_DELETE 0x00000040

typedef NTSTATUS RTL_QUERY_REGISTRY_ROUTINE(PWSTR ValueName, ULONG ValueType, PVOID ValueData,
                                            ULONG ValueLength, PVOID Context, PVOID EntryContext);
typedef RTL_QUERY_REGISTRY_ROUTINE* PRTL_QUERY_REGISTRY_ROUTINE;

/* Each entry names a value and, through Flags, says how it is delivered: to QueryRoutine, or to
   EntryContext when RTL_QUERY_REGISTRY_DIRECT is set. DefaultType, DefaultData and DefaultLength
   describe what to use when the value is missing. */
typedef struct _RTL_QUERY_REGISTRY_TABLE {
  PRTL_QUERY_REGISTRY_ROUTINE QueryRoutine;
  ULONG Flags;
  PWSTR Name;
  PVOID EntryContext;
  ULONG DefaultType;
  PVOID DefaultData;
  ULONG DefaultLength;
} RTL_QUERY_REGISTRY_TABLE, *PRTL_QUERY_REGISTRY_TABLE;

/* ---- Resource lists (the layout of 32-bit NT: packed on 4 bytes) ---- */
#define CmResourceTypeNull 0
#define CmResourceTypePort 1
#define CmResourceTypeInterrupt 2
#define CmResourceTypeMemory 3
#define CmResourceShareUndetermined 0
#define CmResourceShareDeviceExclusive 1
#define CmResourceShareDriverExclusive 2
#define CmResourceShareShared 3
#define CM_RESOURCE_MEMORY_READ_WRITE 0x0000
#define CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE 0
#define CM_RESOURCE_INTERRUPT_LATCHED 1

#pragma pack(push, 4)
/* Under 4-byte packing, the 8-byte PHYSICAL_ADDRESS needs no padding. So each union member is 12
   bytes, and the descriptor is 4 + 12 = 16 bytes. */
typedef struct _CM_PARTIAL_RESOURCE_DESCRIPTOR {
  UCHAR Type;
  UCHAR ShareDisposition;
  USHORT Flags;
  union {
    struct {
      PHYSICAL_ADDRESS Start;
      ULONG Length;
    } Memory;
    struct {
      PHYSICAL_ADDRESS Start;
      ULONG Length;
    } Port;
    struct {
      ULONG Level;
      ULONG Vector;
      KAFFINITY Affinity;
    } Interrupt;
  } u;
} CM_PARTIAL_RESOURCE_DESCRIPTOR, *PCM_PARTIAL_RESOURCE_DESCRIPTOR;

typedef struct _CM_PARTIAL_RESOURCE_LIST {
  USHORT Version;
  USHORT Revision;
  ULONG Count;
  /* PartialDescriptors really holds Count entries laid out past the declared one. So a list with n
     descriptors takes 8 + 16 * n bytes. */
  CM_PARTIAL_RESOURCE_DESCRIPTOR PartialDescriptors[1];
} CM_PARTIAL_RESOURCE_LIST, *PCM_PARTIAL_RESOURCE_LIST;

typedef struct _CM_FULL_RESOURCE_DESCRIPTOR {
  INTERFACE_TYPE InterfaceType;
  ULONG BusNumber;
  CM_PARTIAL_RESOURCE_LIST PartialResourceList;
} CM_FULL_RESOURCE_DESCRIPTOR, *PCM_FULL_RESOURCE_DESCRIPTOR;

typedef struct _CM_RESOURCE_LIST {
  /* CM_RESOURCE_LIST takes 4 bytes for Count plus 8 + 24 for a full descriptor with one partial
     descriptor, which is 36 bytes. Each extra partial descriptor adds 16, so a list with two takes
     52, the DriverListSize to pass to IoReportResourceUsage. */
  ULONG Count;
  CM_FULL_RESOURCE_DESCRIPTOR List[1];
} CM_RESOURCE_LIST, *PCM_RESOURCE_LIST;
#pragma pack(pop)

NT_STATIC_ASSERT(sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR) == 16, "descriptor as on 32-bit NT");
NT_STATIC_ASSERT(sizeof(CM_RESOURCE_LIST) == 36, "resource list as on 32-bit NT");

/* ---- Run-time library ---- */
#define RtlCopyMemory(d, s, n) memcpy((d), (s), (n))
#define RtlMoveMemory(d, s, n) memmove((d), (s), (n))
#define RtlZeroMemory(d, n) memset((d), 0, (n))
#define RtlFillMemory(d, n, v) memset((d), (v), (n))

NTKERNELAPI VOID NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString);
NTKERNELAPI VOID NTAPI RtlCopyUnicodeString(PUNICODE_STRING DestinationString,
                                            PCUNICODE_STRING SourceString);
NTKERNELAPI NTSTATUS NTAPI RtlAppendUnicodeStringToString(PUNICODE_STRING Destination,
                                                          PCUNICODE_STRING Source);
/* Tests can make RtlQueryRegistryValues fail through nt::testing::FailCall. */
NTKERNELAPI NTSTATUS NTAPI RtlQueryRegistryValues(ULONG RelativeTo, PCWSTR Path,
                                                  PRTL_QUERY_REGISTRY_TABLE QueryTable,
                                                  PVOID Context, PVOID Environment);

/* ---- Executive: interlocked operations, each a full barrier ----
   The compiler's own: one locked instruction each, inline in the driver. */
static inline LONG InterlockedExchange(LONG volatile* Target, LONG Value) {
  /* InterlockedExchange returns the value that Target held before the store. */
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
/* InterlockedCompareExchange returns the old value in both cases. On success, Comparand already
   equals it; on failure, the builtin writes the value it found into Comparand. For example, with
   Destination 5, Comparand 5 and Exchange 7, it stores 7 and returns 5; with Destination 6, it
   leaves 6 in place and returns 6. */
static inline LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange,
                                              LONG Comparand) {
  __atomic_compare_exchange_n(Destination, &Comparand, Exchange, 0, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return Comparand;
}
/* A store that no earlier store or load of the caller moves past (a release). */
static inline VOID WriteULongRelease(ULONG volatile* Destination, ULONG Value) {
  /* WriteULongRelease does not order any later loads of the caller, so a reader needs an acquire
     or full-barrier read to see the earlier stores. */
  __atomic_store_n(Destination, Value, __ATOMIC_RELEASE);
}

/* ---- Executive: pool ---- */
NTKERNELAPI PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag);
/* Pool that a driver does not give back with ExFreePool stays counted by nt::PoolInUse, even after
   the driver is unloaded. */
NTKERNELAPI VOID NTAPI ExFreePool(PVOID P);
/* Allocations made without a tag of their own carry this one ("Ddk " in memory). */
#define POOL_DEFAULT_TAG 0x206B6444u
#define ExAllocatePool(type, n) ExAllocatePoolWithTag((type), (n), POOL_DEFAULT_TAG)

/* ---- I/O manager ---- */
NTKERNELAPI NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize,
                                          PUNICODE_STRING DeviceName, ULONG DeviceType,
                                          ULONG DeviceCharacteristics, BOOLEAN Exclusive,
                                          PDEVICE_OBJECT* DeviceObject);
/* IoCreateDevice, like ExAllocatePoolWithTag and IoCreateSymbolicLink, is among the calls that
   nt::testing::FailCall can make fail. */
NTKERNELAPI VOID NTAPI IoDeleteDevice(PDEVICE_OBJECT DeviceObject);
NTKERNELAPI NTSTATUS NTAPI IoCreateSymbolicLink(PUNICODE_STRING SymbolicLinkName,
                                                PUNICODE_STRING DeviceName);
NTKERNELAPI NTSTATUS NTAPI IoDeleteSymbolicLink(PUNICODE_STRING SymbolicLinkName);
/* After IoCompleteRequest the IRP belongs to the I/O manager again. DefaultDispatch therefore
   returns a constant instead of reading the IRP back. */
NTKERNELAPI VOID NTAPI IoCompleteRequest(PIRP Irp, CCHAR PriorityBoost);
/* IoStartPacket hands the IRP to the driver's StartIo routine, or queues it in the device's
   DeviceQueue while another packet is in progress. IoStartNextPacket moves on to the next one. */
NTKERNELAPI VOID NTAPI IoStartPacket(PDEVICE_OBJECT DeviceObject, PIRP Irp, PULONG Key,
                                     PDRIVER_CANCEL CancelFunction);
NTKERNELAPI VOID NTAPI IoStartNextPacket(PDEVICE_OBJECT DeviceObject, BOOLEAN Cancelable);
/* The timer routine and context are set once per device. After that, IoStartTimer and IoStopTimer
   switch its calls on and off. */
NTKERNELAPI NTSTATUS NTAPI IoInitializeTimer(PDEVICE_OBJECT DeviceObject,
                                             PIO_TIMER_ROUTINE TimerRoutine, PVOID Context);
NTKERNELAPI VOID NTAPI IoStartTimer(PDEVICE_OBJECT DeviceObject);
NTKERNELAPI VOID NTAPI IoStopTimer(PDEVICE_OBJECT DeviceObject);
/* The Vector, Irql and ProcessorEnableMask arguments usually come from HalGetInterruptVector.
   SynchronizeIrql is the level at which KeSynchronizeExecution later runs code against this
   interrupt. */
NTKERNELAPI NTSTATUS NTAPI IoConnectInterrupt(PKINTERRUPT* InterruptObject,
                                              PKSERVICE_ROUTINE ServiceRoutine,
                                              PVOID ServiceContext, PKSPIN_LOCK SpinLock,
                                              ULONG Vector, KIRQL Irql, KIRQL SynchronizeIrql,
                                              KINTERRUPT_MODE InterruptMode, BOOLEAN ShareVector,
                                              KAFFINITY ProcessorEnableMask, BOOLEAN FloatingSave);
NTKERNELAPI VOID NTAPI IoDisconnectInterrupt(PKINTERRUPT InterruptObject);
/* IoCreateNotificationEvent creates a named event object whose path nt::ObjectExists can look up,
   for example under "\BaseNamedObjects\". */
NTKERNELAPI PKEVENT NTAPI IoCreateNotificationEvent(PUNICODE_STRING EventName, PHANDLE EventHandle);
/* ConflictDetected reports whether the claimed resources overlap another claim. Claims of drivers
   the machine does not run come from the profile's [ResourceMap] section. */
NTKERNELAPI NTSTATUS NTAPI IoReportResourceUsage(
    PUNICODE_STRING DriverClassName, PDRIVER_OBJECT DriverObject, PCM_RESOURCE_LIST DriverList,
    ULONG DriverListSize, PDEVICE_OBJECT DeviceObject, PCM_RESOURCE_LIST DeviceList,
    ULONG DeviceListSize, BOOLEAN OverrideConflict, PBOOLEAN ConflictDetected);
/* These two inline routines are only declared here. Their bodies follow KeInitializeDpc and
   KeInsertQueueDpc at the end of the header, since they call those routines. */
static inline VOID IoInitializeDpcRequest(PDEVICE_OBJECT DeviceObject, PKDEFERRED_ROUTINE Routine);
static inline VOID IoRequestDpc(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context);

/* ---- HAL ---- */
NTKERNELAPI BOOLEAN NTAPI HalTranslateBusAddress(INTERFACE_TYPE InterfaceType, ULONG BusNumber,
                                                 PHYSICAL_ADDRESS BusAddress, PULONG AddressSpace,
                                                 PPHYSICAL_ADDRESS TranslatedAddress);
/* HalGetInterruptVector returns the system vector and fills Irql and Affinity, which together are
   the inputs that IoConnectInterrupt expects. */
NTKERNELAPI ULONG NTAPI HalGetInterruptVector(INTERFACE_TYPE InterfaceType, ULONG BusNumber,
                                              ULONG BusInterruptLevel, ULONG BusInterruptVector,
                                              PKIRQL Irql, PKAFFINITY Affinity);
/* MmMapIoSpace takes a translated address from HalTranslateBusAddress, and both calls can be made
   to fail in tests. The "HalTranslateBusAddress:io" fault makes the translation succeed into I/O
   space instead, reported through AddressSpace. */
NTKERNELAPI PVOID NTAPI MmMapIoSpace(PHYSICAL_ADDRESS PhysicalAddress, SIZE_T NumberOfBytes,
                                     MEMORY_CACHING_TYPE CacheType);
NTKERNELAPI VOID NTAPI MmUnmapIoSpace(PVOID BaseAddress, SIZE_T NumberOfBytes);
/* A mapped device window is reached only through these. */
NTKERNELAPI UCHAR NTAPI READ_REGISTER_UCHAR(volatile UCHAR* Register);
NTKERNELAPI VOID NTAPI WRITE_REGISTER_UCHAR(volatile UCHAR* Register, UCHAR Value);
NTKERNELAPI VOID NTAPI READ_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, PUCHAR Buffer,
                                                  ULONG Count);
NTKERNELAPI VOID NTAPI WRITE_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, PUCHAR Buffer,
                                                   ULONG Count);

/* ---- Kernel ---- */
NTKERNELAPI KIRQL NTAPI KeGetCurrentIrql(void);
/* KeRaiseIrql stores the previous level in OldIrql, and that value is what a later KeLowerIrql
   call should restore. */
NTKERNELAPI VOID NTAPI KeRaiseIrql(KIRQL NewIrql, PKIRQL OldIrql);
NTKERNELAPI VOID NTAPI KeLowerIrql(KIRQL NewIrql);
NTKERNELAPI VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock);
/* The OldIrql that KeAcquireSpinLock fills in is the level to pass back to KeReleaseSpinLock. */
NTKERNELAPI VOID NTAPI KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql);
NTKERNELAPI VOID NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql);
NTKERNELAPI VOID NTAPI KeInitializeDpc(PKDPC Dpc, PKDEFERRED_ROUTINE DeferredRoutine,
                                       PVOID DeferredContext);
/* KeInsertQueueDpc returns whether the DPC was queued. A DPC whose Lock is nonzero is already
   waiting in the queue. */
NTKERNELAPI BOOLEAN NTAPI KeInsertQueueDpc(PKDPC Dpc, PVOID SystemArgument1, PVOID SystemArgument2);
/* KeSynchronizeExecution runs the routine serialized with the interrupt's service routine and
   returns the routine's result. */
NTKERNELAPI BOOLEAN NTAPI KeSynchronizeExecution(PKINTERRUPT Interrupt,
                                                 PKSYNCHRONIZE_ROUTINE SynchronizeRoutine,
                                                 PVOID SynchronizeContext);
/* KeSetEvent returns the event's previous state. KeClearEvent and KeReadStateEvent work on the
   same state. */
NTKERNELAPI LONG NTAPI KeSetEvent(PRKEVENT Event, LONG Increment, BOOLEAN Wait);
NTKERNELAPI VOID NTAPI KeClearEvent(PRKEVENT Event);
NTKERNELAPI LONG NTAPI KeReadStateEvent(PRKEVENT Event);
typedef CCHAR KPROCESSOR_MODE;
#define KernelMode 0
#define UserMode 1
/* The Interval follows NT's convention: a negative value is a relative delay in 100-nanosecond
   units. */
NTKERNELAPI NTSTATUS NTAPI KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                                  PLARGE_INTEGER Interval);

/* ---- Object handles ---- */
NTKERNELAPI NTSTATUS NTAPI ZwClose(HANDLE Handle);

/* ---- Debugger ---- */
NTKERNELAPI ULONG DbgPrint(PCSTR Format, ...) __attribute__((format(printf, 1, 2)));

static inline VOID IoInitializeDpcRequest(PDEVICE_OBJECT DeviceObject, PKDEFERRED_ROUTINE Routine) {
  KeInitializeDpc(&DeviceObject->Dpc, Routine, DeviceObject);
}
/* The Irp and Context given to IoRequestDpc arrive at the deferred routine as SystemArgument1 and
   SystemArgument2. The DeferredContext is the device itself, as IoInitializeDpcRequest set it. */
static inline VOID IoRequestDpc(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
  KeInsertQueueDpc(&DeviceObject->Dpc, Irp, Context);
}

#ifdef __cplusplus
}
#endif

#endif /* VORNAK_NTDDK_H */
