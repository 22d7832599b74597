// The tuner dialog on an emulated PC, headless, with a stand-in for the capture program's
// main window (the host), so that a test sees every WM_TUNE the dialog sends and sets up
// its own air without the program's configuration and page files. The host polls the
// capture thread for the interrupt count every 100 ms, tells the dialog whether video is
// present, and shows the dialog as its Tune button does. The capture thread is either the
// real one on a card that receives the air of the test, or, without air, one that only
// records the kHz of every WM_TUNE.
#ifndef CAPTURE_TESTS_TUNER_DESK_H
#define CAPTURE_TESTS_TUNER_DESK_H

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <ExtCtrls.hpp>
#include <Forms.hpp>

#include "machines.h"
#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"
#include "threadmessages.h"
#include "tune.h"
#include "vcl/forms/display.h"
#include "vcl/forms/user.h"
#include "vornakth.h"

namespace tunertest {

// A capture thread that only keeps the kHz of every WM_TUNE it is sent.
class Recorder : public tvornak {
 public:
  Recorder() : tvornak(-1) {}
  ~Recorder() override {
    if (!Suspended) {
      Terminate();
      WaitFor();
    }
  }

  // What arrived since the last call, oldest first. Lets the thread take what was posted.
  std::vector<int32_t> Take() {
    pc::Sleep(1000);
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(tunes_, {});
  }

 protected:
  void Execute() override {
    while (!Terminated) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        std::lock_guard<std::mutex> lock(mu_);
        if (msg.message == WM_TUNE) tunes_.push_back(static_cast<int32_t>(msg.lParam));
      }
    }
  }

 private:
  std::mutex mu_;
  std::vector<int32_t> tunes_;
};

// What the main window does toward the dialog.
class THostForm : public TForm {
 public:
  explicit THostForm(TComponent* Owner) : TForm(Owner) {
    Caption = "Teletext Skimlo";
    BorderStyle = bsSingle;
    ClientWidth = 364;
    ClientHeight = 82;
    Left = 20;
    Top = 20;
    tmSignal = new TTimer(this);
    tmSignal->Enabled = false;
    tmSignal->Interval = 100;
    tmSignal->OnTimer = [](TObject*) {
      PostThreadMessageA(CaptureThread->ThreadID, WM_GETIRQCOUNT, 0, 0);
    };
  }

  // Placed under this window, at `mhz`, the frequency box focused, shown modally.
  int ShowTuner(double mhz) {
    TunerForm->Left = Left;
    TunerForm->Top = Top + Height;
    TunerForm->SetFrequency(mhz);
    TunerForm->ActiveControl = TunerForm->edFreq;
    return TunerForm->ShowModal();
  }

  void WMIrqCount(TMessage& Message) {
    const auto count = static_cast<int32_t>(Message.LParam);
    TunerForm->VideoPresent = count != LastIrqCount;
    LastIrqCount = count;
    Message.Result = 1;
  }

  BEGIN_MESSAGE_MAP
  VCL_MESSAGE_HANDLER(WM_IRQCOUNT, TMessage, WMIrqCount)
  END_MESSAGE_MAP(TForm)

  TTimer* tmSignal;
  int32_t LastIrqCount = 0;
};

inline std::string ShippedTable() {
  std::ifstream in(SHIPPED_CHANNEL_TABLE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct DeskSetup {
  std::string locale = "en_US";
  std::string table = ShippedTable();  // channels.dta beside the program; empty: none
  std::string ini = {};                // the configuration file; empty: there is none
  std::string air = {};  // keys of [Air]; empty: no card, and the recording capture thread
};

class TunerDesk {
 public:
  explicit TunerDesk(const DeskSetup& setup = {}) {
    pc::testing::TestMachine::Files files;
    if (!setup.table.empty()) files.push_back({"ttx/channels.dta", setup.table});
    if (!setup.ini.empty()) files.push_back({"ttx/ttxskimlo.ini", setup.ini});
    if (setup.air.empty()) {
      vm_ = std::make_unique<pc::testing::VirtualMachine>("Locale=" + setup.locale + "\n", files);
      recorder_ = new Recorder;
      CaptureThread = recorder_;
    } else {
      vm_ = ostreltest::Boot(
          {.air = setup.air, .machineKeys = "Locale=" + setup.locale + "\n", .files = files});
      CaptureThread = new tvornak(-1);
    }
    std::filesystem::create_directories(vm_->Path("ttx"));
    vcl::UseHeadless(out);
    delete Application;
    Application = new TApplication;
    Application->ExeName = vm_->Path("ttx/ttxskimlo");
    Application->CreateForm(__classid(THostForm), &host);
    host->Show();
    CaptureThread->Window = host->Handle;
    CaptureThread->Resume();
    host->tmSignal->Enabled = !recorder_;
    Application->CreateForm(__classid(TTunerForm), &TunerForm);
    tuner = TunerForm;
  }

  ~TunerDesk() {
    delete Application;  // the dialog's FormDestroy runs
    Application = new TApplication;
    TunerForm = nullptr;
    delete CaptureThread;
    CaptureThread = nullptr;
    vcl::SetMessageBoxHandler({});
    static std::ostringstream discard;
    discard.str("");
    vcl::UseHeadless(discard);
  }

  // Queues a user action `ms` from now; the actions of a showing are queued before it.
  static void At(int64_t ms, std::function<void()> action) {
    vcl::user::Later(std::move(action), pc::Now() + ms * 1000);
  }

  // The kHz sent to the recording capture thread since the last call.
  std::vector<int32_t> Tunes() { return recorder_->Take(); }

  std::string IniText() const {
    std::ifstream in(vm_->Path("ttx/ttxskimlo.ini"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  const pc::testing::TestMachine& machine() const { return *vm_; }

  std::ostringstream out;
  THostForm* host = nullptr;
  TTunerForm* tuner = nullptr;

 private:
  std::unique_ptr<pc::testing::TestMachine> vm_;
  Recorder* recorder_ = nullptr;
};

}  // namespace tunertest

#endif
