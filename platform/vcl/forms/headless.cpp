// The headless front-end: no display. It prints a line each time what the visible forms
// show changes, and each message box with the answer it got.
#include <cstdio>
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
  std::snprintf(buf, sizeof buf, "[%02lld:%02lld:%02lld.%03lld]", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return buf;
}

class Headless : public Frontend {
 public:
  explicit Headless(std::ostream& out) : out_(out) {}

  void Refresh() override {
    std::string line = DescribeScreen();
    if (line == last_) return;
    last_ = line;
    if (!line.empty()) out_ << TimeStamp() << " " << line << std::endl;
  }

  void Wait(int64_t deadline) override { win32::WaitForMessage(deadline); }

  int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) override {
    Refresh();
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

 private:
  std::ostream& out_;
  std::string last_;
};

}  // namespace

void UseHeadless(std::ostream& out) { SetFrontend(std::make_unique<Headless>(out)); }

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

}  // namespace vcl
