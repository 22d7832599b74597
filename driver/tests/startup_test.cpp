// Start-up and unload of the driver on the emulated PC: what it prints, what it claims,
// and that a start-up that fails at any step leaves nothing behind.
#include <fstream>
#include <sstream>

#include "pc/clock.h"
#include "tele_fixture.h"

namespace {

using namespace teletest;

constexpr int32_t kSuccess = 0;
constexpr int32_t kInvalidParameter = int32_t(0xC000000D);
constexpr int32_t kInsufficientResources = int32_t(0xC000009A);
constexpr int32_t kPoweredOff = int32_t(0x8000000F);

const char* const kEntered = "Tele: Entered the Tele driver! DEBUG\n";
const char* const kReset = "Tele: Resetuji board\nTele: Konec resetu\n";

// Nothing of the driver remains: no device, link or event, no pool, no verifier finding,
// no interrupt routine on the line, and "\\.\TELE" does not open.
void ExpectNothingLeft(TeleMachine& m) {
  EXPECT_FALSE(nt::ObjectExists(tele::kDeviceName));
  EXPECT_FALSE(nt::ObjectExists("\\DosDevices\\Tele"));
  EXPECT_FALSE(nt::ObjectExists(tele::kEventName));
  EXPECT_EQ(nt::PoolInUse(), 0u);
  EXPECT_TRUE(nt::VerifierFindings().empty());
  const int acks = m.card.Acks();
  m.Interrupt();
  EXPECT_EQ(m.card.Acks(), acks) << "an interrupt routine is still connected";
  Tele tele;
  EXPECT_FALSE(tele.ok());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Startup, ResetsTheCardFindsItAndOffersTheDevice) {
  TeleMachine m;
  m.card.Poke(cardwin::kLoaderMailbox, 0x00);  // whatever the card held before
  const int64_t start = pc::Now();
  ASSERT_EQ(m.Load(), kSuccess);
  EXPECT_GE(pc::Now() - start, 2001000);
  EXPECT_EQ(nt::DebugOutput(), std::string(kEntered) + kReset + "Tele: Driver entry Ok\n");
  EXPECT_EQ(m.card.Resets(), (std::vector<uint8_t>{cardwin::kResetHold, cardwin::kResetRelease}));
  EXPECT_EQ(m.card.Acks(), 2);
  EXPECT_TRUE(nt::ObjectExists(tele::kDeviceName));
  EXPECT_TRUE(nt::ObjectExists(tele::kEventName));
  // The link is found without regard to case.
  HANDLE lower = CreateFileA("\\\\.\\tele", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lower, INVALID_HANDLE_VALUE);
  CloseHandle(lower);
  Tele tele;
  ASSERT_TRUE(tele.ok());
  tele::InfoStruct info = tele.Info();
  EXPECT_EQ(info.IRQ_Num, uint32_t(kIrq));
  EXPECT_EQ(info.InSize, 0u);
  EXPECT_EQ(info.INT_Count, 0u);
  EXPECT_NE(info.Mem_Base, 0u);
  // Debugger output also goes to the profile's DebugLog as it happens.
  std::ifstream log(m.dir() + "/debug.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(text.str().rfind(kEntered, 0), 0u);
}

TEST(Startup, UnloadResetsTheCardAndReleasesEverythingForTheNextStart) {
  TeleMachine m;
  ASSERT_EQ(m.Load(), kSuccess);
  nt::ClearDebugOutput();
  ASSERT_TRUE(nt::UnloadService("tele"));
  EXPECT_EQ(nt::DebugOutput(), std::string("Tele: unload start\n") + kReset + "Tele: unload Ok\n");
  EXPECT_EQ(m.card.Resets().size(), 4u);
  ExpectNothingLeft(m);
  // The claim was withdrawn: the same window and line can be claimed again.
  EXPECT_EQ(m.Load(), kSuccess);
}

struct RegistryCase {
  const char* name;
  std::string parameters;  // body of the Parameters key
  bool key;                // whether the key exists
  int32_t status;
  const char* message;  // last line printed
};

// IRQ is checked before Base; a value that is missing, of another type or out of range
// reads as invalid.
TEST(Startup, RegistryParameters) {
  const RegistryCase cases[] = {
      {"no Parameters key", "", false, kInvalidParameter, "Tele: Invalid parameters for irq.\n"},
      {"no IRQ and no Base", "", true, kInvalidParameter, "Tele: Invalid parameters for irq.\n"},
      {"no IRQ", "\"Base\"=dword:000d0000\n", true, kInvalidParameter,
       "Tele: Invalid parameters for irq.\n"},
      {"IRQ 1", Parameters(kBase, 1), true, kInvalidParameter,
       "Tele: Invalid parameters for irq.\n"},
      {"IRQ 16", Parameters(kBase, 16), true, kInvalidParameter,
       "Tele: Invalid parameters for irq.\n"},
      {"IRQ 2", Parameters(kBase, 2), true, kSuccess, "Tele: Driver entry Ok\n"},
      {"IRQ 15", Parameters(kBase, 15), true, kSuccess, "Tele: Driver entry Ok\n"},
      {"Base 0", Parameters(0, kIrq), true, kInvalidParameter,
       "Tele: Invalid parameters for base board.\n"},
      {"Base missing", "\"IRQ\"=dword:0000000a\n", true, kInvalidParameter,
       "Tele: Invalid parameters for base board.\n"},
      {"Base as a string", "\"Base\"=\"851968\"\n\"IRQ\"=dword:0000000a\n", true, kInvalidParameter,
       "Tele: Invalid parameters for base board.\n"},
      {"IRQ as binary", "\"Base\"=dword:000d0000\n\"IRQ\"=hex:0a,00,00,00\n", true,
       kInvalidParameter, "Tele: Invalid parameters for irq.\n"},
  };
  for (const RegistryCase& c : cases) {
    SCOPED_TRACE(c.name);
    TeleMachine m(c.parameters, true, "", c.key);
    EXPECT_EQ(m.Load(), c.status);
    const std::string out = nt::DebugOutput();
    ASSERT_GE(out.size(), std::strlen(c.message));
    EXPECT_EQ(out.substr(out.size() - std::strlen(c.message)), c.message);
    if (c.status != kSuccess) {
      // Rejected before anything was created, and before the card was touched.
      EXPECT_TRUE(m.card.Resets().empty());
      ExpectNothingLeft(m);
    }
  }
}

struct FailureCase {
  const char* name;
  const char* fail;  // kernel call made to fail, or nullptr
  int nth;
  std::string profile_tail;
  bool card;
  uint32_t base;
  int32_t status;       // 0: any failure status
  const char* message;  // nullptr: none after the reset messages
};

// Every way start-up can fail undoes what it did, in reverse, and says why.
TEST(Startup, EveryFailureLeavesNothingBehind) {
  const FailureCase cases[] = {
      {"path buffer", "ExAllocatePoolWithTag", 1, "", true, kBase, kInsufficientResources,
       "Tele: Failed to allocate unicode buffer in DriverEntry"},
      {"registry query", "RtlQueryRegistryValues", 1, "", true, kBase, kInsufficientResources,
       "Tele: Could not query registry.\n"},
      {"device", "IoCreateDevice", 1, "", true, kBase, kInsufficientResources, nullptr},
      {"link", "IoCreateSymbolicLink", 1, "", true, kBase, kInsufficientResources, nullptr},
      {"address beyond the ISA bus", nullptr, 0, "", true, 0x1000000, 0,
       "Tele: Nemohu mapovat adresu portu\n"},
      {"address in I/O space", "HalTranslateBusAddress:io", 1, "", true, kBase, 0, nullptr},
      {"window not mapped", "MmMapIoSpace", 1, "", true, kBase, 0,
       "Tele: Nemohu mapovat adresu portu\n"},
      {"no card", nullptr, 0, "", false, kBase, kPoweredOff, "Tele: nemohu najit desku\n"},
      {"event", "IoCreateNotificationEvent", 1, "", true, kBase, kInsufficientResources,
       "Tele: nemohu otevrit event\n"},
      {"ring", "ExAllocatePoolWithTag", 2, "", true, kBase, kInsufficientResources,
       "Tele: nmohu alokovat buffer\n"},
      {"interrupt", "IoConnectInterrupt", 1, "", true, kBase, kInsufficientResources,
       "Tele: nemohu prevzit interrupt\n"},
      {"timer", "IoInitializeTimer", 1, "", true, kBase, kInsufficientResources,
       "Tele: nemohu inicializovat timer\n"},
      {"resource list", "ExAllocatePoolWithTag", 3, "", true, kBase, kInsufficientResources,
       "Tele: nmohu alokovat prostredky\n"},
      {"window claimed by another driver", nullptr, 0,
       "[ResourceMap]\nMemory=0xD0800\nMemoryLength=16\n", true, kBase, kInsufficientResources,
       "Tele: nmohu alokovat prostredky\n"},
      {"line claimed by another driver", nullptr, 0, "[ResourceMap]\nInterrupt=10\n", true, kBase,
       kInsufficientResources, "Tele: nmohu alokovat prostredky\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TeleMachine m(Parameters(c.base, kIrq), c.card, c.profile_tail);
    if (c.fail) nt::testing::FailCall(c.fail, c.nth);
    const int32_t status = m.Load();
    if (c.status)
      EXPECT_EQ(status, c.status);
    else
      EXPECT_LT(status, 0);
    const std::string out = nt::DebugOutput();
    if (c.message) {
      const std::string tail = c.message;
      ASSERT_GE(out.size(), tail.size());
      EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    } else {
      EXPECT_EQ(out, kEntered);  // these fail before the card is touched, silently
    }
    EXPECT_EQ(out.find("Driver entry Ok"), std::string::npos);
    ExpectNothingLeft(m);
  }
}

}  // namespace
