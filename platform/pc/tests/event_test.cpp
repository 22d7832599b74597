// Events on the virtual clock: who is released by set, pulse and auto reset, and when.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/debug_output.h"
#include "pc/event.h"
#include "pc/testing/virtual_machine.h"
#include "pc/thread.h"

namespace {

using VirtualMachine = pc::testing::BareMachine;

// Three waiters with a deadline 50 ms ahead; the main thread acts on the event after 10 ms.
// Returns "name:released@ms" for each waiter, in the order they finished.
std::vector<std::string> ThreeWaiters(pc::Event& event, void (pc::Event::*act)()) {
  const int64_t start = pc::Now();
  std::vector<std::string> result;
  std::vector<std::unique_ptr<pc::Thread>> waiters;
  for (const char* name : {"w1", "w2", "w3"}) {
    waiters.push_back(std::make_unique<pc::Thread>(name, [&, name] {
      bool released = event.Wait(start + 50'000);
      result.push_back(std::string(name) + (released ? ":released@" : ":timeout@") +
                       std::to_string((pc::Now() - start) / 1000));
    }));
  }
  pc::Sleep(10'000);
  (event.*act)();
  waiters.clear();
  return result;
}

TEST(Event, SetPulseAndAutoResetReleaseTheRightWaiters) {
  VirtualMachine vm;
  using V = std::vector<std::string>;
  {
    pc::Event manual(pc::Event::Reset::Manual);
    EXPECT_EQ(ThreeWaiters(manual, &pc::Event::Set),
              (V{"w1:released@10", "w2:released@10", "w3:released@10"}));
    EXPECT_TRUE(manual.IsSet());
    EXPECT_TRUE(manual.Wait(0));
  }
  {
    pc::Event manual(pc::Event::Reset::Manual);
    EXPECT_EQ(ThreeWaiters(manual, &pc::Event::Pulse),
              (V{"w1:released@10", "w2:released@10", "w3:released@10"}));
    EXPECT_FALSE(manual.IsSet());
  }
  {
    pc::Event automatic(pc::Event::Reset::Auto);
    EXPECT_EQ(ThreeWaiters(automatic, &pc::Event::Set),
              (V{"w1:released@10", "w2:timeout@50", "w3:timeout@50"}));
    EXPECT_FALSE(automatic.IsSet());
  }
  {
    pc::Event automatic(pc::Event::Reset::Auto);
    EXPECT_EQ(ThreeWaiters(automatic, &pc::Event::Pulse),
              (V{"w1:released@10", "w2:timeout@50", "w3:timeout@50"}));
  }
  // A pulse with nobody waiting is lost; a set is kept for the next waiter.
  pc::Event automatic(pc::Event::Reset::Auto);
  automatic.Pulse();
  EXPECT_FALSE(automatic.Wait(pc::Now() + 1'000));
  automatic.Set();
  EXPECT_TRUE(automatic.Wait(pc::Now() + 1'000));
  EXPECT_FALSE(automatic.IsSet());
}

TEST(DebugOutput, IsKeptInMemoryAndWrittenToTheProfilesLog) {
  VirtualMachine vm("DebugLog=debug.txt\n");
  pc::DebugOutput("Tele: start\n");
  pc::DebugOutput("Tele: ok\n");
  EXPECT_EQ(pc::DebugOutputText(), "Tele: start\nTele: ok\n");
  EXPECT_EQ(pc::ReadTextFile(vm.Path("debug.txt")), "Tele: start\nTele: ok\n");
}

}  // namespace
