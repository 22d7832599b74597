// The headless front-end: no display. It prints a line each time what the visible forms
// show changes, and each message box with the answer it got.
#include <algorithm>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <ostream>

#include "pc/clock.h"
#include "vcl/forms/display.h"
#include "vcl/forms/frontend.h"
#include "win32/window.h"

namespace vcl {

namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

std::string TimeStamp() {
  int64_t ms = pc::Now() / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "[%02lld:%02lld:%02lld.%03lld]",
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}

// Wall clock: how long after one wake-up posted messages wait for the next. One field
// (20 ms): a busy service changes 16 pages a second, and each page the window stores is a
// round trip of messages with the capture thread; at 100 ms it managed 11.
constexpr int64_t kMessageBatch = 20'000;

class Headless : public Frontend {
 public:
  Headless(std::ostream& out, int64_t interval) : out_(out), interval_(interval) {}

  void Refresh() override {
    // Too soon after the last line: whatever changed shows once the interval is over, so
    // the windows need not even be described before then.
    if (printed_ >= 0 && pc::Now() - printed_ < interval_) {
      held_ = true;
      return;
    }
    held_ = false;
    std::string line = DescribeScreen();
    if (line != last_) Print(line);
  }

  void Wait(int64_t deadline) override {
    if (held_) deadline = std::min(deadline, printed_ + interval_);
    if (pc::Mode() == pc::ClockMode::Real) {
      // Messages that come soon after the last wake-up wait for the next batch: on the wall
      // clock each wake-up costs the host a switch, and no one sees the forms between lines.
      const int64_t batch = std::min(deadline, woke_ + kMessageBatch);
      if (const int64_t now = pc::Now(); now < batch) pc::Sleep(batch - now);
      if (pc::Now() < deadline) win32::WaitForMessage(deadline);
      woke_ = pc::Now();
      return;
    }
    win32::WaitForMessage(deadline);
  }

  int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) override {
    // What the windows show when the box comes up, however soon after the last line.
    if (std::string line = DescribeScreen(); line != last_) Print(line);
    int answer = Handler() ? Handler()(text, caption, flags) : AutomaticAnswer(flags);
    out_ << TimeStamp() << " MessageBox \"" << ToUtf8(caption, DEFAULT_CHARSET) << "\": \""
         << ToUtf8(text, DEFAULT_CHARSET) << "\" [";
    const char* sep = "";
    for (int b : MessageBoxButtons(flags)) {
      out_ << sep << AnswerName(b);
      sep = " ";
    }
    out_ << "] -> " << AnswerName(answer) << std::endl;
    return answer;
  }

  void Forget(TControl*) override {}

  void Warn(const std::string& text) override {
    // Standard error has said it already where it is the same file as the output.
    if (SameFileAsStandardError()) return;
    out_ << TimeStamp() << " warning: " << text << std::endl;
  }

 private:
  void Print(const std::string& line) {
    last_ = line;
    held_ = false;
    // Nothing to see (no window shown) prints nothing and holds nothing back.
    if (line.empty()) return;
    printed_ = pc::Now();
    out_ << TimeStamp() << " " << line << std::endl;
  }

  bool SameFileAsStandardError() const {
    if (&out_ != &std::cout) return false;
    struct stat out = {}, err = {};
    return fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
           out.st_ino == err.st_ino;
  }

  std::ostream& out_;
  const int64_t interval_;         // the least time between two lines, machine microseconds
  std::string last_;               // the line printed last
  int64_t printed_ = -1;           // when it was printed
  bool held_ = false;              // something may have changed within the interval
  int64_t woke_ = -kMessageBatch;  // wall clock: when the last wait ended
};

}  // namespace

void UseHeadless(std::ostream& out, int64_t minLineInterval) {
  SetFrontend(std::make_unique<Headless>(out, minLineInterval));
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  Handler() = std::move(handler);
}

}  // namespace vcl
