// Booting and shutting down: the profile is found, components come up in order and go
// down in reverse, and per-machine state goes with its machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/testing/virtual_machine.h"

namespace {

using pc::testing::VirtualMachine;

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

struct Counter {
  int value = 0;
  ~Counter() { Events().push_back("state freed at " + std::to_string(value)); }
};

TEST(Machine, ComponentsBootInOrderAndShutDownInReverseThenStateGoes) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    // Registered out of order on purpose.
    pc::RegisterComponent({"os", pc::kOrderOs, [] { Events().push_back("os up"); },
                           [] { Events().push_back("os down"); }});
    pc::RegisterComponent({"card", pc::kOrderHardware,
                           [] {
                             Events().push_back("card up, " +
                                                std::to_string(pc::Machine::Get()
                                                                   .profile()
                                                                   .cards()
                                                                   .size()) +
                                                " card");
                           },
                           [] { Events().push_back("card down"); }});
  }
  Events().clear();
  {
    VirtualMachine vm("[Card]\n");
    vm.machine().State<Counter>().value = 7;
    EXPECT_EQ(&vm.machine().State<Counter>(), &vm.machine().State<Counter>());
  }
  EXPECT_EQ(Events(), (std::vector<std::string>{"card up, 1 card", "os up", "os down",
                                                "card down", "state freed at 7"}));
  EXPECT_EQ(pc::Machine::Running(), nullptr);
}

// A program boots its machine on the first call that needs it, from VORNAK_MACHINE, and
// shuts it down as it ends.
TEST(MachineDeathTest, FirstCallBootsFromTheEnvironmentsProfile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  VirtualMachine files;  // only for its folder: shut down before the child boots its own
  const std::string profile = files.Path("other.ini");
  pc::testing::WriteFile(profile, "[Machine]\nClock=virtual\nStart=2000-01-01 00:00:00\n");
  EXPECT_EXIT(
      {
        pc::Machine::Shutdown();
        setenv("VORNAK_MACHINE", profile.c_str(), 1);
        pc::Sleep(5);
        std::fprintf(stderr, "booted at %lld, now %lld\n",
                     static_cast<long long>(pc::BootLocalMicros() / 1000000),
                     static_cast<long long>(pc::Now()));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "booted at 946684800, now 5\n");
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
