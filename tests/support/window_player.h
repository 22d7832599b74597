// The test plays the capture program's main window toward a capture thread: gives it
// the window and starts it, tunes, asks for the quality every 100 ms and for a changed
// page every 500 ms (and again at once while more wait), takes header texts, and keeps
// the text that each page file would hold. Play runs the window in an emulated thread
// of its own, as the program's main thread is one.
#ifndef TESTS_E2E_WINDOW_PLAYER_H
#define TESTS_E2E_WINDOW_PLAYER_H

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "pagetext.h"
#include "pc/thread.h"
#include "threadmessages.h"
#include "vornakth.h"
#include "win32/window.h"

namespace teste2e {

// The text of each page file by page number: what the window writes from the latest
// snapshot of each page. A text is made when it is first looked at, since most snapshots
// of a page are replaced by the next one before anyone reads their text. It reads as the
// map of texts it stands for.
class PageFileTexts {
 public:
  using Texts = std::map<int, std::string>;
  using const_iterator = Texts::const_iterator;
  using value_type = Texts::value_type;

  // The snapshots the texts are made from, by page number.
  explicit PageFileTexts(const std::map<int, std::unique_ptr<TPage>>& snapshots)
      : snapshots_(snapshots) {}
  PageFileTexts(const PageFileTexts&) = delete;
  PageFileTexts& operator=(const PageFileTexts&) = delete;

  // The page's file is now written from its latest snapshot, in `mode`.
  void Written(int page, TPageTextMode mode) { pending_[page] = mode; }
  // The page's file is gone.
  void Deleted(int page) {
    pending_.erase(page);
    texts_.erase(page);
  }

  const Texts& get() const {
    for (const auto& [page, mode] : pending_)
      texts_[page] = RenderPage(snapshots_.at(page).get(), mode);
    pending_.clear();
    return texts_;
  }
  operator const Texts&() const { return get(); }
  size_t size() const { return get().size(); }
  const_iterator begin() const { return get().begin(); }
  const_iterator end() const { return get().end(); }
  friend bool operator==(const Texts& texts, const PageFileTexts& files) {
    return texts == files.get();
  }

 private:
  const std::map<int, std::unique_ptr<TPage>>& snapshots_;
  mutable Texts texts_;
  // Pages whose text is still to be made from their snapshot, and in which mode.
  mutable std::map<int, TPageTextMode> pending_;
};

class WindowPlayer {
 public:
  // `tuneKHz`, when not negative, is sent to the card as the window starts.
  explicit WindowPlayer(tvornak* thread, int32_t tuneKHz = -1)
      : thread_(thread), tuneKHz_(tuneKHz) {}
  ~WindowPlayer() {
    if (window_) win32::DestroyWindowHandle(window_);
  }

  // Plays `ms` of emulated time, then takes the snapshots still waiting.
  void Play(int64_t ms) {
    pc::Thread window("main window", [&] {
      Start();
      Run(ms);
      Drain();
    });
    window.Join();
  }

 private:
  // The window belongs to the thread that plays it.
  void Start() {
    if (window_) win32::DestroyWindowHandle(window_);
    window_ = win32::CreateWindowHandle();
    thread_->Window = window_;
    if (thread_->Suspended) thread_->Resume();
    if (tuneKHz_ >= 0) Post(WM_TUNE, tuneKHz_);
  }

  // Plays `ms` of emulated time, looking at the messages every 10 ms: often enough to
  // take snapshots as fast as the thread hands them over, as a message loop does.
  void Run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += kStepMs) {
      if (now_ % 100 == 0) Post(WM_GETQUALITY);
      if (now_ % 500 == 0) Post(WM_GETPAGE);
      now_ += kStepMs;
      Sleep(kStepMs);
      MSG msg;
      while (PeekMessageA(&msg, window_, 0, 0, PM_REMOVE)) Handle(msg);
    }
  }

  // Takes snapshots until the thread has none left.
  void Drain() {
    do {
      lastWaiting_ = -1;
      Post(WM_GETPAGE);
      Run(50);
    } while (lastWaiting_ != 0);
  }

  void Post(UINT message, LPARAM lParam = 0) {
    PostThreadMessageA(thread_->ThreadID, message, 0, lParam);
  }

 public:
  // How the page files are written; set before Play.
  TPageTextMode text = TPageTextMode::Czech;
  // Page number to the snapshot its file was written from.
  std::map<int, std::unique_ptr<TPage>> pages;
  // Page number to the text of its file; a page whose last snapshot was empty has none.
  PageFileTexts files{pages};
  // Called with each page file written, as it is written.
  std::function<void(int page, const std::string& text)> onWrite;
  int snapshots = 0;
  uint64_t good = 0;
  uint64_t bad = 0;
  int headers = 0;

 private:
  void Handle(const MSG& msg) {
    if (msg.message == WM_QUALITY) {
      good += msg.wParam;
      bad += static_cast<uint64_t>(msg.lParam);
    } else if (msg.message == WM_HEADERREADY) {
      AnsiString text;
      thread_->TakeHeader(text);
      ++headers;
    } else if (msg.message == WM_PAGE) {
      lastWaiting_ = static_cast<int>(msg.lParam);
      if (msg.lParam == 0) return;
      std::unique_ptr<TPage> page(thread_->Handover.exchange(nullptr));
      if (!page) return;
      ++snapshots;
      const int number = page->PageNumber;
      if (page->Count == 0) {
        files.Deleted(number);
        pages.erase(number);
      } else {
        pages[number] = std::move(page);
        files.Written(number, text);
        if (onWrite) onWrite(number, files.get().at(number));
      }
      if (msg.lParam > 1) Post(WM_GETPAGE);
    }
  }

  static constexpr DWORD kStepMs = 10;

  tvornak* thread_;
  int32_t tuneKHz_;
  HWND window_ = nullptr;
  int64_t now_ = 0;
  int lastWaiting_ = -1;
};

}  // namespace teste2e

#endif
