// The headless front-end: no display. It prints a line each time what the visible forms
// show changes, and each message box with the answer it got.
#include <algorithm>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <vector>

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

// What changed between two descriptions of the screen: for each form with a change, its
// caption and the parts that are new or differ (all of them when the form has just come
// up; "name=-" for one that went), and "Caption closed" for a form that went.
std::string Changes(const std::string& line, const std::vector<ShownPart>& parts,
                    const std::map<std::string, std::string>& before) {
  auto text = [&](const ShownPart& part) { return line.substr(part.begin, part.end - part.begin); };
  std::set<std::string> now;
  for (const ShownPart& part : parts) now.insert(part.key);
  // Parts that went, by their form.
  std::map<std::string, std::string> gone;
  std::string closed;
  for (const auto& [key, was] : before) {
    if (now.count(key)) continue;
    const size_t tab = key.find('\t');
    if (tab == std::string::npos)
      closed += " || " + was.substr(0, was.size() - 2) + " closed";
    else
      gone[key.substr(0, tab)] += " " + key.substr(tab + 1) + "=-";
  }
  std::string out, form, changed;  // the form described now, and what of it changed
  bool whole = false, any = false;
  auto end_form = [&] {
    if (!gone[form].empty()) {
      changed += gone[form];
      any = true;
    }
    if (!any) return;
    if (!out.empty()) out += " || ";
    out += changed;
  };
  for (const ShownPart& part : parts) {
    const auto was = before.find(part.key);
    const bool differs = was == before.end() || was->second != text(part);
    if (part.head) {
      if (!form.empty()) end_form();
      form = part.key;
      whole = was == before.end();
      any = differs;
      changed = text(part);
    } else if (whole || differs) {
      changed += text(part);
      any = true;
    }
  }
  if (!form.empty()) end_form();
  if (!closed.empty()) out += out.empty() ? closed.substr(4) : closed;
  return out;
}

class Headless : public Frontend {
 public:
  Headless(std::ostream& out, int64_t interval, HeadlessLines lines)
      : out_(out), interval_(interval), lines_(lines) {
    // What a program tells its debugger (its warnings among it), a person at the terminal
    // reads too, at once; where the output is the program's standard error too, the
    // program has said it there already.
    listening_ = this;
    win32::ListenToDebugStrings([this](const char* text) {
      if (SameFileAsStandardError()) return;
      std::string line = text;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      out_ << TimeStamp() << " " << line << std::endl;
    });
  }
  ~Headless() override {
    // The front-end that took over listens on.
    if (listening_ != this) return;
    listening_ = nullptr;
    win32::ListenToDebugStrings({});
  }

  void Refresh() override {
    // Too soon after the last line: whatever changed shows once the interval is over, so
    // the windows need not even be described before then.
    if (printed_ >= 0 && pc::Now() - printed_ < interval_) {
      held_ = true;
      return;
    }
    held_ = false;
    std::string line = Describe();
    if (line != last_) Print(line);
  }

  void Wait(int64_t deadline) override {
    if (held_) deadline = std::min(deadline, printed_ + interval_);
    const int64_t slack = pc::TimerSlack();
    if (slack == 0) {
      win32::WaitForMessage(deadline);
      return;
    }
    // Messages that come soon after the last wake-up wait for the next batch, as late as
    // the clock's slack allows: each wake-up costs the host a switch, and no one sees the
    // forms between lines.
    const int64_t batch = std::min(deadline, woke_ + slack);
    if (const int64_t now = pc::Now(); now < batch) pc::Sleep(batch - now);
    if (pc::Now() < deadline) win32::WaitForMessage(deadline);
    woke_ = pc::Now();
  }

  int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) override {
    // What the windows show when the box comes up, however soon after the last line.
    if (std::string line = Describe(); line != last_) Print(line);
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
  std::string Describe() {
    return DescribeScreen(lines_ == HeadlessLines::Changes ? &parts_ : nullptr);
  }

  void Print(const std::string& line) {
    last_ = line;
    held_ = false;
    std::string shown = line;
    if (lines_ == HeadlessLines::Changes) {
      shown = Changes(line, parts_, shown_);
      shown_.clear();
      for (const ShownPart& part : parts_)
        shown_[part.key] = line.substr(part.begin, part.end - part.begin);
    }
    // Nothing to see (no window shown) prints nothing and holds nothing back.
    if (shown.empty()) return;
    printed_ = pc::Now();
    out_ << TimeStamp() << " " << shown << std::endl;
  }

  bool SameFileAsStandardError() const {
    if (&out_ != &std::cout) return false;
    struct stat out = {}, err = {};
    return fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
           out.st_ino == err.st_ino;
  }

  static inline Headless* listening_ = nullptr;  // the front-end that prints debug strings
  std::ostream& out_;
  const int64_t interval_;  // the least time between two lines, machine microseconds
  const HeadlessLines lines_;
  std::vector<ShownPart> parts_;              // of the line described last
  std::map<std::string, std::string> shown_;  // the changes' lines: each part as printed last
  std::string last_;                          // the line printed last
  int64_t printed_ = -1;                      // when it was printed
  bool held_ = false;                         // something may have changed within the interval
  int64_t woke_ = std::numeric_limits<int64_t>::min();  // when the last batch began
};

}  // namespace

void UseHeadless(std::ostream& out, int64_t minLineInterval, HeadlessLines lines) {
  SetFrontend(std::make_unique<Headless>(out, minLineInterval, lines));
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  Handler() = std::move(handler);
}

}  // namespace vcl
