// A capture thread on a test machine, fed by a scripted "\\.\TELE" and answered to a
// window of the test's own thread: the test plays the main window.
#ifndef CAPTURE_TESTS_CAPTURE_RIG_H
#define CAPTURE_TESTS_CAPTURE_RIG_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_tele.h"
#include "pc/clock.h"
#include "pc/testing/virtual_machine.h"
#include "threadmessages.h"
#include "vornakth.h"
#include "win32/window.h"

namespace testcapture {

// One snapshot in short: "1A5 0/3 1/25" is page 1A5 with subpage 0 of 3 rows and
// subpage 1 of 25 rows; "1A5 -" a snapshot with no subpage.
inline std::string Describe(const TPage& page) {
  char number[8];
  std::snprintf(number, sizeof number, "%03X", page.PageNumber);
  std::string text = number;
  if (page.Count == 0) text += " -";
  for (int i = 0; i < page.Count; ++i) {
    const TSubPage* sub = const_cast<TPage&>(page).SubPage(i);
    text += " " + std::to_string(sub->SubPageNumber) + "/" + std::to_string(sub->RowCount);
  }
  return text;
}

class Rig {
 public:
  static constexpr const char* kFirmware = "system32/KELDRIN.BIN";

  // `profile` is the whole machine profile; the default is the virtual test machine.
  explicit Rig(const std::string& profile = "", TMagazineMode magazines = TMagazineMode::Serial,
               TReceptionMode reception = TReceptionMode::Strict)
      : machine_(profile.empty()
                     ? std::make_unique<pc::testing::VirtualMachine>(
                           "", pc::testing::TestMachine::Files{{kFirmware, "abc"}})
                     : std::make_unique<pc::testing::TestMachine>(
                           profile, pc::testing::TestMachine::Files{{kFirmware, "abc"}})),
        tele(testsupport::FakeTele::Install()),
        thread(new tvornak(-1)),
        window(win32::CreateWindowHandle()) {
    thread->Window = window;
    thread->Magazines = magazines;
    thread->Reception = reception;
    thread->Resume();
  }
  explicit Rig(TMagazineMode magazines, TReceptionMode reception = TReceptionMode::Strict)
      : Rig("", magazines, reception) {}
  ~Rig() {
    delete thread;
    win32::DestroyWindowHandle(window);
  }

  void Ask(UINT message, LPARAM lParam = 0) {
    PostThreadMessageA(thread->ThreadID, message, 0, lParam);
  }
  void Send(const std::vector<DecodedPacket>& packets) {
    for (const DecodedPacket& p : packets) tele->Queue(p);
  }

  // Lets emulated time pass, then collects what the thread posted to the window.
  void Run(int ms = 50) {
    pc::Sleep(int64_t{ms} * 1000);
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) answers.push_back(msg);
  }
  // The answers of one kind, oldest first; taken out of `answers`.
  std::vector<MSG> Take(UINT message) {
    std::vector<MSG> taken, rest;
    for (const MSG& m : answers) (m.message == message ? taken : rest).push_back(m);
    answers = rest;
    return taken;
  }

  // Asks for snapshots until the change queue is empty; each one described.
  std::vector<std::string> Snapshots() {
    std::vector<std::string> all;
    for (;;) {
      Ask(WM_GETPAGE);
      Run();
      const std::vector<MSG> pages = Take(WM_PAGE);
      if (pages.size() != 1 || pages[0].lParam == 0) return all;
      std::unique_ptr<TPage> page(thread->Handover.exchange(nullptr));
      all.push_back(page ? Describe(*page) : "no snapshot in Handover");
    }
  }

 private:
  std::unique_ptr<pc::testing::TestMachine> machine_;

 public:
  std::shared_ptr<testsupport::FakeTele> tele;
  tvornak* thread;
  HWND window;
  std::vector<MSG> answers;
};

}  // namespace testcapture

#endif
