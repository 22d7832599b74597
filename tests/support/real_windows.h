// Real windows for tests: an X server of the test program's own and a fixture that
// shows the forms through the window toolkit on it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <vcl.h>

#include "vcl/forms/display.h"

namespace vcl::testing {

// An Xvfb server of this test's own on a free display, found by the server itself.
class XServer {
 public:
  XServer() {
    std::string program = Find("Xvfb");
    if (program.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The server goes with the test program, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      // -noreset: a server resets when its last client leaves and refuses connections
      // meanwhile, which a test that connects again at once would run into.
      execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
            "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& display() const { return display_; }

 private:
  static std::string Find(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = dirs.substr(start, end - start) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return "";
  }

  pid_t pid_ = -1;
  std::string display_;
};

// One server for the whole program: the toolkit opens the display once per process.
inline XServer& Server() {
  static XServer server;
  return server;
}

// An application in real windows on the test program's own X server. The test boots the
// machine.
class RealWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Server().display().empty()) GTEST_SKIP() << "Xvfb is not installed (make deps installs it)";
    setenv("DISPLAY", Server().display().c_str(), 1);
    delete Application;
    Application = new TApplication;
    ASSERT_TRUE(vcl::UseWindows());
  }
  void TearDown() override {
    delete Application;
    Application = new TApplication;
    vcl::UseHeadless(sink);
    unsetenv("DISPLAY");
  }

  std::ostringstream sink;
};

// The widget showing `label` among the group's children, at any depth.
inline Fl_Widget* FindByLabel(Fl_Group* group, const std::string& label) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* w = group->child(i);
    if (w->label() && label == w->label()) return w;
    if (Fl_Group* g = w->as_group())
      if (Fl_Widget* found = FindByLabel(g, label)) return found;
  }
  return nullptr;
}

// A pixel of what ReadWindowPixels read, as 0xRRGGBB.
inline uint32_t PixelAt(const std::vector<uint8_t>& rgb, int width, int x, int y) {
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

}  // namespace vcl::testing
