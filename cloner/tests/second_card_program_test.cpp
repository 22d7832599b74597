// The cloner and the capture program as a user runs them on the build's 95 machine with
// two cards: mirrand makes vornak2.vxd beside the master, and the capture program on
// channel 2 receives the second card's station through it. Copies of the build's programs
// and files in a temporary folder, so that the programs' folder is that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "pc/testing/virtual_machine.h"

namespace {

namespace fs = std::filesystem;
using capturetest::FileContents;

struct Ran {
  int exitCode = -1;
  std::string out;
};

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

class SecondCardProgram : public ::testing::Test {
 protected:
  SecondCardProgram() : dir_(pc::testing::MakeTempDir() + "/") {
    for (const char* file : {"mirrand", "ttxskimlo", "vornakm.vxd", "channels.dta"})
      fs::copy_file(std::string(BUILD_BIN_DIR) + "/" + file, dir_ + file);
    pc::testing::WriteFile(dir_ + "system32/KELDRIN.BIN",
                           FileContents(BUILD_BIN_DIR "/system32/KELDRIN.BIN"));
    // The build's machine, on the virtual clock.
    std::string profile = FileContents(BUILD_BIN_DIR "/machine95two.ini");
    const std::string real = profile;
    profile = std::regex_replace(profile, std::regex("\nClock=real"), "\nClock=virtual");
    profile = std::regex_replace(profile, std::regex("\nStart=[^\n]*"),
                                 std::string("\nStart=") + pc::testing::kTestStart);
    EXPECT_NE(profile, real);
    pc::testing::WriteFile(dir_ + "machine.ini", profile);
    fs::create_directories(pages());
  }
  ~SecondCardProgram() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return dir_ + name; }
  std::string pages() const { return dir_ + "pages/"; }

  // Runs a program of the folder headless on the machine, to its end.
  Ran Start(const std::string& program, std::vector<std::string> args) const {
    args.insert(args.begin(),
                {dir_ + program, "--headless", "--detailed", "--machine", dir_ + "machine.ini"});
    rusage usage{};
    Ran run;
    run.exitCode =
        capturetest::WaitForChild(capturetest::StartChild(args, dir_ + "out.txt"), usage);
    run.out = FileContents(dir_ + "out.txt");
    return run;
  }

  Ran MakeCopyForChannel2() const {
    return Start("mirrand", {"--do", "click btGo; close", "--run-for", "2"});
  }

  std::map<std::string, std::string> PageFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(pages()))
      files[entry.path().filename().string()] = FileContents(entry.path());
    return files;
  }

 private:
  std::string dir_;
};

// The copy differs from the master in the six name characters and the low byte of both
// identifiers, nowhere else.
TEST_F(SecondCardProgram, MirrandWritesTheCopyForChannel2BesideTheMaster) {
  const Ran run = MakeCopyForChannel2();
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_FALSE(Has(run.out, "MessageBox")) << run.out;
  const std::string master = FileContents(Path("vornakm.vxd"));
  const std::string copy = FileContents(Path("vornak2.vxd"));
  ASSERT_EQ(copy.size(), master.size());
  std::multiset<std::pair<uint8_t, uint8_t>> changes;  // (master, copy)
  for (size_t i = 0; i < master.size(); ++i)
    if (master[i] != copy[i]) changes.insert({uint8_t(master[i]), uint8_t(copy[i])});
  std::multiset<std::pair<uint8_t, uint8_t>> expected;
  for (int i = 0; i < 6; ++i) expected.insert({'M', '2'});
  for (int i = 0; i < 2; ++i) expected.insert({0xEE, 0xF0});
  EXPECT_EQ(changes, expected);
}

// Channel 2 is the second card, whose tuner the program sets to the recording of Ceefax;
// the first card stays on the built-in service. Without the copy the open fails.
TEST_F(SecondCardProgram, CaptureProgramOnChannel2ReceivesTheSecondCardThroughTheCopy) {
  pc::testing::WriteFile(Path("ttxskimlo.ini"), "[GENERAL]\nOUTPUTDIR=" + pages() +
                                                    "\nCHANNEL=2\n[VARS]\nFREQUENCE=615.25\n");
  ASSERT_EQ(MakeCopyForChannel2().exitCode, 0);
  Ran run = Start("ttxskimlo", {"--run-for", "20"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "] Teletext Skimlo Channel 2 | ")) << run.out;
  EXPECT_TRUE(Has(run.out, "paHeader=white \"CEEFAX 1 ")) << run.out;
  EXPECT_FALSE(Has(run.out, "VLTAVA")) << run.out;
  const auto files = PageFiles();
  EXPECT_GT(files.size(), 50u);
  int ceefax = 0;
  for (const auto& [name, text] : files) ceefax += Has(text, "CEEFAX");
  EXPECT_GT(ceefax, 0);

  fs::remove(Path("vornak2.vxd"));
  fs::remove_all(pages());
  fs::create_directories(pages());
  run = Start("ttxskimlo", {"--run-for", "600"});
  EXPECT_GE(run.exitCode, 0) << "ended by a signal: " << run.out;
  EXPECT_TRUE(Has(run.out, "[00:00:00.000] MessageBox \"TTX Skimlo\": \"VXD Not Found\" [OK]"))
      << run.out;
  EXPECT_FALSE(Has(run.out, "Abort ?")) << "it ends without being closed: " << run.out;
  EXPECT_TRUE(PageFiles().empty());
}

}  // namespace
