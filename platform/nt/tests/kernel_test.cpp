// The kernel's own rules, seen from a caller that stands in for a driver: DPC queueing,
// the empty bus, cards that come and go under a mapping, the verifier's IRQL checks, and services
// that cannot load.
#include <ntddk.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <utility>

#include "nt/kernel.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/thread.h"
#include "pc/testing/virtual_machine.h"

namespace {

std::string Profile() {
  return "Registry=system.reg\n";
}

const char* const kRegistry =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\ghost]\n"
    "\"Start\"=dword:00000002\n\"ImagePath\"=\"System32\\\\drivers\\\\ghost.sys\"\n\n"
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\faulty]\n"
    "\"Start\"=dword:00000003\n\"ImagePath\"=\"" FAULTY_IMAGE "\"\n";

int g_runs = 0;
void CountRuns(PKDPC, PVOID, PVOID, PVOID) {
  ++g_runs;
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
}

// A DPC queued again before it ran runs once; once it has run it can be queued again.
TEST(Kernel, ADpcQueuedTwiceBeforeItRunsRunsOnce) {
  pc::testing::VirtualMachine vm(Profile(), {{"system.reg", kRegistry}});
  KDPC dpc;
  KeInitializeDpc(&dpc, CountRuns, nullptr);
  g_runs = 0;
  EXPECT_TRUE(KeInsertQueueDpc(&dpc, nullptr, nullptr));
  EXPECT_FALSE(KeInsertQueueDpc(&dpc, nullptr, nullptr));
  pc::Sleep(1000);
  EXPECT_EQ(g_runs, 1);
  EXPECT_TRUE(KeInsertQueueDpc(&dpc, nullptr, nullptr));
  pc::Sleep(1000);
  EXPECT_EQ(g_runs, 2);
}

// Where no card answers, a mapped window reads 0xFF, as an empty ISA bus does.
TEST(Kernel, AnEmptyBusReadsFF) {
  pc::testing::VirtualMachine vm(Profile(), {{"system.reg", kRegistry}});
  PHYSICAL_ADDRESS address;
  address.QuadPart = 0xE0000;
  auto* window = static_cast<PUCHAR>(MmMapIoSpace(address, 4096, MmNonCached));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(READ_REGISTER_UCHAR(window + 0xC00), 0xFF);
  WRITE_REGISTER_UCHAR(window, 0);  // lost
  EXPECT_EQ(READ_REGISTER_UCHAR(window), 0xFF);
  MmUnmapIoSpace(window, 4096);
  EXPECT_TRUE(nt::VerifierFindings().empty());
}

// A window that answers with its offset and keeps what was written last.
class EchoWindow : public pc::IsaWindow {
 public:
  uint8_t Read(uint32_t offset) override { return uint8_t(offset); }
  void Write(uint32_t offset, uint8_t value) override { written = {offset, value}; }
  std::pair<uint32_t, uint8_t> written{0, 0};
};

// A driver's mappings follow the bus: a card that comes or goes after the driver mapped its
// range answers, or stops answering, at once, byte and block alike.
TEST(Kernel, RegisterAccessesFollowTheCardsOnTheBus) {
  pc::testing::VirtualMachine vm(Profile(), {{"system.reg", kRegistry}});
  PHYSICAL_ADDRESS address;
  address.QuadPart = 0xE0000;
  auto map = [&] { return static_cast<PUCHAR>(MmMapIoSpace(address, 4096, MmNonCached)); };
  PUCHAR before = map();  // before the card came
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(READ_REGISTER_UCHAR(before + 7), 0xFF);

  EchoWindow card;
  pc::Machine::Get().bus().Map(0xE0000, 0x1000, &card);
  PUCHAR after = map();  // while it is there
  for (PUCHAR window : {before, after}) {
    EXPECT_EQ(READ_REGISTER_UCHAR(window + 7), 7);
    WRITE_REGISTER_UCHAR(window + 9, 0x42);
    EXPECT_EQ(card.written, std::make_pair(uint32_t{9}, uint8_t{0x42}));
    card.written = {};
    UCHAR block[3];
    READ_REGISTER_BUFFER_UCHAR(window + 0x20, block, 3);
    EXPECT_EQ(block[2], 0x22);
  }

  pc::Machine::Get().bus().Unmap(&card);
  for (PUCHAR window : {before, after}) {
    EXPECT_EQ(READ_REGISTER_UCHAR(window + 7), 0xFF);
    WRITE_REGISTER_UCHAR(window + 9, 0x42);
    UCHAR block[3];
    READ_REGISTER_BUFFER_UCHAR(window + 0x20, block, 3);
    EXPECT_EQ(block[2], 0xFF);
    MmUnmapIoSpace(window, 4096);
  }
  EXPECT_EQ(card.written, std::make_pair(uint32_t{0}, uint8_t{0}));
  EXPECT_TRUE(nt::VerifierFindings().empty());
}

// The verifier reports waits above PASSIVE_LEVEL, paged pool at DISPATCH_LEVEL, and
// register accesses outside every mapped window.
TEST(Kernel, TheVerifierReportsBrokenRules) {
  pc::testing::VirtualMachine vm(Profile(), {{"system.reg", kRegistry}});
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  LARGE_INTEGER interval;
  interval.QuadPart = -10000;
  KeDelayExecutionThread(KernelMode, FALSE, &interval);
  void* paged = ExAllocatePoolWithTag(PagedPool, 16, POOL_DEFAULT_TAG);
  KeLowerIrql(old);
  ExFreePool(paged);
  static UCHAR elsewhere[4];
  EXPECT_EQ(READ_REGISTER_UCHAR(elsewhere), 0xFF);
  const std::vector<std::string> findings = nt::VerifierFindings();
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_NE(findings[0].find("KeDelayExecutionThread above PASSIVE_LEVEL"), std::string::npos);
  EXPECT_NE(findings[1].find("paged pool allocated at IRQL 2"), std::string::npos);
  EXPECT_NE(findings[2].find("outside every mapped window"), std::string::npos);
}

void StartIoThatKeepsTheRequest(PDEVICE_OBJECT, PIRP) {}
void TimerThatDoesNothing(PDEVICE_OBJECT, PVOID) {}
BOOLEAN InterruptThatIsNotOurs(PKINTERRUPT, PVOID) {
  return FALSE;
}

// Every kernel call a driver makes is checked against the highest IRQL at which NT allows
// it; IoStartNextPacket belongs at DISPATCH_LEVEL exactly. Each call is made once at an
// IRQL too high for it, on objects made properly.
TEST(Kernel, TheVerifierChecksTheIrqlOfEveryCall) {
  pc::testing::VirtualMachine vm(Profile(), {{"system.reg", kRegistry}});
  DRIVER_OBJECT driver{};
  driver.DriverStartIo = StartIoThatKeepsTheRequest;
  UNICODE_STRING name, link, event_name;
  RtlInitUnicodeString(&name, u"\\Device\\Probe");
  RtlInitUnicodeString(&link, u"\\DosDevices\\Probe");
  RtlInitUnicodeString(&event_name, u"\\BaseNamedObjects\\Probe");
  PDEVICE_OBJECT device = nullptr;
  ASSERT_EQ(IoCreateDevice(&driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device), 0);
  HANDLE handle = nullptr;
  PKEVENT event = IoCreateNotificationEvent(&event_name, &handle);
  PHYSICAL_ADDRESS window;
  window.QuadPart = 0xE0000;
  PVOID mapped = MmMapIoSpace(window, 4096, MmNonCached);
  KIRQL irql;
  KAFFINITY affinity;
  const ULONG vector = HalGetInterruptVector(Isa, 0, 5, 5, &irql, &affinity);
  PKINTERRUPT interrupt = nullptr;
  ASSERT_EQ(IoConnectInterrupt(&interrupt, InterruptThatIsNotOurs, nullptr, nullptr, vector, irql,
                               irql, Latched, FALSE, affinity, FALSE),
            0);
  IRP irp{};
  ASSERT_TRUE(nt::VerifierFindings().empty());

  struct Call {
    const char* finding;
    KIRQL at;
    std::function<void()> make;
  } calls[] = {
      {"IoInitializeTimer above PASSIVE_LEVEL", DISPATCH_LEVEL,
       [&] { IoInitializeTimer(device, TimerThatDoesNothing, nullptr); }},
      {"IoStartTimer above DISPATCH_LEVEL", HIGH_LEVEL, [&] { IoStartTimer(device); }},
      {"IoStopTimer above DISPATCH_LEVEL", HIGH_LEVEL, [&] { IoStopTimer(device); }},
      {"IoStartPacket above DISPATCH_LEVEL", HIGH_LEVEL,
       [&] { IoStartPacket(device, &irp, nullptr, nullptr); }},
      {"IoStartNextPacket not at DISPATCH_LEVEL", PASSIVE_LEVEL,
       [&] { IoStartNextPacket(device, FALSE); }},
      {"KeClearEvent above DISPATCH_LEVEL", HIGH_LEVEL, [&] { KeClearEvent(event); }},
      {"ZwClose above PASSIVE_LEVEL", DISPATCH_LEVEL, [&] { ZwClose(handle); }},
      {"IoCreateSymbolicLink above PASSIVE_LEVEL", DISPATCH_LEVEL,
       [&] { IoCreateSymbolicLink(&link, &name); }},
      {"IoDeleteSymbolicLink above PASSIVE_LEVEL", DISPATCH_LEVEL,
       [&] { IoDeleteSymbolicLink(&link); }},
      {"MmUnmapIoSpace above DISPATCH_LEVEL", HIGH_LEVEL, [&] { MmUnmapIoSpace(mapped, 4096); }},
      {"IoDisconnectInterrupt above PASSIVE_LEVEL", DISPATCH_LEVEL,
       [&] { IoDisconnectInterrupt(interrupt); }},
      {"IoDeleteDevice above PASSIVE_LEVEL", DISPATCH_LEVEL, [&] { IoDeleteDevice(device); }},
  };
  for (const Call& call : calls) {
    KIRQL old;
    KeRaiseIrql(call.at, &old);
    call.make();
    KeLowerIrql(old);
    const std::vector<std::string> findings = nt::VerifierFindings();
    ASSERT_FALSE(findings.empty()) << call.finding;
    EXPECT_EQ(findings.back(), call.finding);
  }
  EXPECT_EQ(nt::VerifierFindings().size(), std::size(calls));
}

// What the kernel does not support it says on stderr, once per call, and the call fails.
TEST(Kernel, AnUnsupportedRequestSaysSoOnce) {
  pc::testing::VirtualMachine vm(Profile(), {{"system.reg", kRegistry}});
  LARGE_INTEGER interval;
  interval.QuadPart = -10000;
  testing::internal::CaptureStderr();
  EXPECT_EQ(uint32_t(KeDelayExecutionThread(KernelMode, TRUE, &interval)), 0xC00000BBu);
  EXPECT_EQ(uint32_t(KeDelayExecutionThread(KernelMode, TRUE, &interval)), 0xC00000BBu);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ntoskrnl: KeDelayExecutionThread: alertable waits are not supported\n");
}

// A service whose image is missing does not start, and the machine boots without it.
TEST(Kernel, AServiceWithoutItsImageDoesNotStart) {
  pc::testing::VirtualMachine vm(Profile(), {{"system.reg", kRegistry}});
  EXPECT_FALSE(nt::ServiceLoaded("ghost"));
  EXPECT_EQ(uint32_t(nt::LoadService("ghost")), 0xC000026Cu);
  EXPECT_EQ(uint32_t(nt::LoadService("nothing")), 0xC0000034u);
  HANDLE h = CreateFileA("\\\\.\\GHOST", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// Requests completed twice or never, and pool left at unload, are reported by tag.
TEST(Kernel, TheVerifierCatchesADriversMistakes) {
  pc::testing::VirtualMachine vm(Profile(), {{"system.reg", kRegistry}});
  ASSERT_EQ(nt::LoadService("faulty"), 0);
  HANDLE h = CreateFileA("\\\\.\\Faulty", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buffer[4];
  DWORD done;
  ReadFile(h, buffer, sizeof buffer, &done, nullptr);
  WriteFile(h, buffer, sizeof buffer, &done, nullptr);
  CloseHandle(h);
  EXPECT_TRUE(nt::UnloadService("faulty"));
  const std::vector<std::string> findings = nt::VerifierFindings();
  ASSERT_EQ(findings.size(), 4u);
  EXPECT_NE(findings[0].find("a request completed twice"), std::string::npos);
  EXPECT_NE(findings[1].find("returned without completing"), std::string::npos);
  EXPECT_EQ(findings[2],
            "after unload of faulty: its claims in the resource map (memory E0000+1000) left "
            "behind");
  EXPECT_NE(findings[3].find("100 bytes of pool with tag 'Fult'"), std::string::npos);
  EXPECT_EQ(nt::PoolInUse(), 0u);
  // The claim went with the verifier's report: the window can be claimed again.
  ASSERT_EQ(nt::LoadService("faulty"), 0);
}

// As on NT, a driver whose device is open is unloaded once the last handle has closed.
TEST(Kernel, UnloadWaitsForTheLastHandle) {
  pc::testing::VirtualMachine vm(Profile(), {{"system.reg", kRegistry}});
  ASSERT_EQ(nt::LoadService("faulty"), 0);
  HANDLE h = CreateFileA("\\\\.\\Faulty", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  bool unloaded = false;
  pc::Thread stop("service stop", [&] { unloaded = nt::UnloadService("faulty"); });
  pc::Sleep(5000000);
  EXPECT_FALSE(unloaded);
  EXPECT_TRUE(nt::ServiceLoaded("faulty")) << "unloaded while a handle was open";
  CloseHandle(h);
  EXPECT_TRUE(stop.Join(pc::DeadlineAfter(1000)));
  EXPECT_TRUE(unloaded);
}

}  // namespace
