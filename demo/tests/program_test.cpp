// The program as a user starts it: headless on a machine profile of its own, run for a
// few seconds of emulated time, its output read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "machines.h"

namespace ostreltest {
namespace {

struct ProgramRun {
  std::string out;
  int status = -1;
};

// Writes the machine of `setup` into a folder of its own and runs the program on it.
ProgramRun RunProgram(const MachineSetup& setup, const char* seconds) {
  pc::testing::TestMachine::Files files;
  const std::string tail = ProfileTail(setup, files);
  const std::string dir = pc::testing::MakeTempDir();
  std::filesystem::create_directories(dir + "/system32");
  for (const auto& [name, contents] : files) pc::testing::WriteFile(dir + "/" + name, contents);
  pc::testing::WriteFile(dir + "/machine.ini", std::string("[Machine]\nClock=virtual\nStart=") +
                                                   pc::testing::kTestStart + "\n" + tail);
  const std::string command = std::string(OSTREL_PROGRAM) + " --headless --detailed --machine " +
                              dir + "/machine.ini --run-for " + seconds + " 2>&1";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  run.status = pclose(pipe);
  std::filesystem::remove_all(dir);
  return run;
}

bool Has(const std::string& out, const std::string& what) {
  return out.find(what) != std::string::npos;
}

TEST(Program, ShowsTheServiceUntilRunForEnds) {
  const ProgramRun run = RunProgram({}, "7");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out,
                  "Vornak Demo | paVideo=face \"Video\" paTTX=face \"TTX\" "
                  "paHeader=white \"paHeader\" paSignalBg=white paSignal=face "
                  "laSignal=\"\" Label2=\"F [MHz]\" Edit1=\"\" Label3=\"\""))
      << run.out;
  EXPECT_TRUE(
      Has(run.out, "paVideo=green \"Video\" paTTX=green \"TTX\" paHeader=white \"VLTAVA TV "))
      << run.out;
  EXPECT_TRUE(Has(run.out, "paSignal=green w=104 laSignal=\"100.00%\"")) << run.out;
}

TEST(Program, CardWithoutTunerHasTheFrequencyBoxDisabled) {
  const ProgramRun run = RunProgram({.card = "Base=0xD0000\nIRQ=10\nTuner=0\n"}, "7");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Edit1=\"\"(off)")) << run.out;
}

// The open result is the program's exit status.
TEST(Program, EndsAfterTheMessageWhenTheDriverIsNotLoaded) {
  const ProgramRun run = RunProgram({.driver = false}, "30");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << run.out;
  EXPECT_TRUE(Has(run.out, "MessageBox \"Vornak Demo\": \"VXD Not Found\" [OK] -> OK")) << run.out;
  EXPECT_FALSE(Has(run.out, "[00:00:30")) << "ran on: " << run.out;
}

}  // namespace
}  // namespace ostreltest
