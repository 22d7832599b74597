// The capture program's windows on an emulated PC, headless, with their output captured:
// a fresh machine and application per test, the real library over the emulated card.
// The program lies in a folder of its own in the machine's folder, with the
// configuration file the test gives beside it.
#ifndef CAPTURE_TESTS_MAINWINDOW_FIXTURE_H
#define CAPTURE_TESTS_MAINWINDOW_FIXTURE_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <vcl.h>

#include "card/card.h"
#include "card/card_part.h"
#include "machines.h"
#include "pc/clock.h"
#include "ttxskimlomain.h"
#include "tune.h"
#include "vcl/forms/display.h"
#include "vornakth.h"

namespace capturetest {

using ostreltest::MachineSetup;

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(none)";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The frequency the card's tuner was last set to.
inline std::optional<int64_t> Tuned() {
  return card::FindCard(1)->TunedKHz();
}

class MainWindowTest : public ::testing::Test {
 protected:
  // The configuration the build writes: pages/ beside the program, the station's frequency.
  static constexpr const char* kBuildIni =
      "[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=49.75\n";

  ~MainWindowTest() override {
    ShutDown();
    vcl::SetMessageBoxHandler({});
    vcl::UseHeadless(Discard());
  }

  // Ends the program (its windows are destroyed: FormDestroy saves and closes the card)
  // and the machine.
  void ShutDown() {
    delete Application;
    Application = new TApplication;
    vm_.reset();
  }

  // Boots the machine and a new application; `ini` is the configuration beside the
  // program, %PAGES% standing for the pages/ folder beside it (which exists), nothing
  // when empty. The windows are not created yet.
  void Boot(const MachineSetup& setup = {}, std::string ini = kBuildIni) {
    ShutDown();
    vm_ = ostreltest::Boot(setup);
    dir_ = vm_->dir() + "/program/";
    pages_ = dir_ + "pages/";
    std::filesystem::create_directories(pages_);
    for (size_t at; (at = ini.find("%PAGES%")) != std::string::npos;) ini.replace(at, 7, pages_);
    if (!ini.empty()) std::ofstream(dir_ + "ttxskimlo.ini") << ini;
    std::filesystem::copy_file(SHIPPED_CHANNEL_TABLE, dir_ + "channels.dta");
    vcl::UseHeadless(out_);
    delete Application;
    Application = new TApplication;
    Application->ExeName = dir_ + "ttxskimlo";
    Application->Initialize();
  }

  // Creates the windows as the main routine does; the main window's FormCreate opens the
  // card.
  TVornakMainForm* CreateWindows() {
    Application->CreateForm(__classid(TVornakMainForm), &VornakMainForm);
    Application->CreateForm(__classid(TTunerForm), &TunerForm);
    return VornakMainForm;
  }

  // Shows the main window and runs the message loop until the clock reaches `micros`.
  static void RunUntil(int64_t micros) {
    if (!Application->MainForm->Visible) Application->MainForm->Show();
    Application->PostInput([] {}, micros);  // wakes the loop then
    while (pc::Now() < micros && !Application->Terminated) Application->HandleMessage();
  }

  std::string Ini() const { return ReadAll(dir_ + "ttxskimlo.ini"); }

  static std::ostream& Discard() {
    static std::ostringstream sink;
    sink.str("");
    return sink;
  }

  std::unique_ptr<pc::testing::VirtualMachine> vm_;
  std::string dir_;    // the program's folder, ending in a separator
  std::string pages_;  // pages/ in it
  std::ostringstream out_;
};

}  // namespace capturetest

#endif
