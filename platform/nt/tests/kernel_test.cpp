// The kernel's own rules, seen from a caller that stands in for a driver: DPC queueing,
// the empty bus, the verifier's IRQL checks, and services that cannot load.
#include <ntddk.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "nt/kernel.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/testing/virtual_machine.h"

namespace {

std::string Profile() { return "Registry=system.reg\n"; }

const char* const kRegistry =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\ghost]\n"
    "\"Start\"=dword:00000002\n\"ImagePath\"=\"System32\\\\drivers\\\\ghost.sys\"\n";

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

}  // namespace
