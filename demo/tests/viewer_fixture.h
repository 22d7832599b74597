// The viewer's window on an emulated PC, headless, with its output captured: a fresh
// machine and application per test, the real library over the emulated card.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <vcl.h>

#include "machines.h"
#include "ostrelmain.h"
#include "pc/clock.h"
#include "vcl/forms/display.h"

namespace ostreltest {

class ViewerTest : public ::testing::Test {
 protected:
  ~ViewerTest() override {
    delete Application;  // destroys the window: its FormDestroy closes the card
    Application = new TApplication;
    vcl::SetMessageBoxHandler({});
    vcl::UseHeadless(Discard());
    vm_.reset();
  }

  // Boots the machine and a new application; the window is not created yet.
  void Boot(const MachineSetup& setup = {}) {
    vm_ = ostreltest::Boot(setup);
    vcl::UseHeadless(out_);
    delete Application;
    Application = new TApplication;
  }

  // Creates the window as the program does; its FormCreate opens the card.
  TMainForm* CreateWindow() {
    Application->CreateForm(__classid(TMainForm), &MainForm);
    return MainForm;
  }

  // Runs the message loop, the idle handler included, until the clock reaches `micros`.
  static void RunUntil(int64_t micros) {
    Application->PostInput([] {}, micros);  // wakes the loop then
    while (pc::Now() < micros && !Application->Terminated) Application->HandleMessage();
  }

  static std::ostream& Discard() {
    static std::ostringstream sink;
    sink.str("");
    return sink;
  }

  std::unique_ptr<pc::testing::VirtualMachine> vm_;
  std::ostringstream out_;
};

}  // namespace ostreltest
