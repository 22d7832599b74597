// Booting and shutting down: the profile is found, the parts it names come up in order
// and go down in reverse, and the process's library data go with their machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fstream>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/parts.h"
#include "pc/testing/virtual_machine.h"

namespace {

using pc::testing::VirtualMachine;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Library data that say when they go, in the file the test names.
std::string g_data_log;
template <int kLibrary>
struct Counter : pc::LibraryData {
  int value = 0;
  ~Counter() override {
    std::ofstream(g_data_log, std::ios::app)
        << "library " << kLibrary << " freed at " << value << "\n";
  }
  static std::unique_ptr<pc::LibraryData> Make() { return std::make_unique<Counter>(); }
};

// The parts the profile names come up in their order (the gizmo before the gadget, the
// operating system last), each from its library, and go down in reverse; then the
// process's library data go, upper layers first.
TEST(Machine, PartsBootInOrderAndShutDownInReverseThenStateGoes) {
  pc::testing::OfferPart("Gadget", TEST_PART_GADGET);
  pc::testing::OfferPart("Gizmo", TEST_PART_GIZMO);
  pc::testing::OfferPart("Windows=NT", TEST_PART_OS);
  const std::string log = pc::testing::MakeTempDir() + "/events.txt";
  g_data_log = log;
  pc::RegisterLibrary(pc::Library::Kernel32, Counter<0>::Make);
  pc::RegisterLibrary(pc::Library::ClassLibrary, Counter<1>::Make);
  {
    VirtualMachine vm("[Gadget]\nLog=" + log + "\n[Gadget2]\n[Gizmo]\nLog=" + log +
                      "\n[Os]\nLog=" + log + "\n");
    pc::Process& process = vm.machine().process();
    process.Data<Counter<0>>(pc::Library::Kernel32).value = 7;
    process.Data<Counter<1>>(pc::Library::ClassLibrary).value = 8;
  }
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"gizmo up, 1", "gadget up, 2", "os up, 1",
                                                  "os down", "gadget down", "gizmo down",
                                                  "library 1 freed at 8", "library 0 freed at 7"}));
  EXPECT_EQ(pc::Machine::Running(), nullptr);
  std::filesystem::remove_all(std::filesystem::path(log).parent_path());
}

// Every section must belong to a part the profile brings, every key to what a part reads;
// a part whose library is missing is named at the line that asked for it.
TEST(MachineDeathTest, ProfileFaultsOfThePartsStopTheMachine) {
  pc::testing::OfferPart("Gadget", TEST_PART_GADGET);
  pc::testing::OfferPart("Windows=NT", TEST_PART_OS);
  pc::testing::OfferPart("Gremlin", "/no/such/libgremlin.so");
  EXPECT_EXIT(VirtualMachine vm("[Printer]\n"), ::testing::ExitedWithCode(1),
              "machine.ini:4: unknown section \\[Printer\\]\n");
  EXPECT_EXIT(VirtualMachine vm("[Gadget]\nLg=x\n"), ::testing::ExitedWithCode(1),
              "machine.ini:5: unknown key Lg in \\[Gadget\\]\n");
  EXPECT_EXIT(VirtualMachine vm("[Gadget]\nLog=no/such/folder/x\n"), ::testing::ExitedWithCode(1),
              "machine.ini:5: the folder of .*no/such/folder/x named by Log does not exist\n");
  EXPECT_EXIT(VirtualMachine vm("[Gremlin]\n"), ::testing::ExitedWithCode(1),
              "machine.ini:4: the machine's part /no/such/libgremlin.so cannot be loaded");
}

// A static object that still uses the machine as the program ends.
struct LateUser {
  ~LateUser() {
    std::fprintf(stderr, "at exit: %s\n",
                 pc::Now() >= 5 ? "the machine still runs" : "a new machine booted");
  }
};

// A program boots its machine on the first call that needs it, from VORNAK_MACHINE, and
// shuts it down as it ends, after its static objects are gone.
TEST(MachineDeathTest, FirstCallBootsFromTheEnvironmentsProfile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  pc::testing::OfferPart("Windows=NT", TEST_PART_OS);
  VirtualMachine files;  // only for its folder: shut down before the child boots its own
  const std::string profile = files.Path("other.ini");
  pc::testing::WriteFile(profile, "[Machine]\nClock=virtual\nStart=2000-01-01 00:00:00\n");
  EXPECT_EXIT(
      {
        pc::Machine::Shutdown();
        static LateUser late;  // made before the machine boots
        setenv("VORNAK_MACHINE", profile.c_str(), 1);
        pc::Sleep(5);
        std::fprintf(stderr, "booted at %lld, now %lld\n",
                     static_cast<long long>(pc::BootLocalMicros() / 1000000),
                     static_cast<long long>(pc::Now()));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "booted at 946684800, now 5\nat exit: the machine still runs\n");
  EXPECT_EXIT(
      {
        pc::Machine::Shutdown();
        setenv("VORNAK_MACHINE", (files.dir() + "/none.ini").c_str(), 1);
        pc::Now();
      },
      ::testing::ExitedWithCode(1),
      "none.ini: no machine profile here \\(set VORNAK_MACHINE to the profile to run on\\)");
}

}  // namespace
