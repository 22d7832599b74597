// A form in a real window on a virtual X server: its size and colours as drawn.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "demo_form.h"
#include "x_close_box.h"

// The font library keeps caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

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
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
            "-nolisten", "tcp", static_cast<char*>(nullptr));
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

// One server for every test: the window toolkit keeps its display connection for the
// life of the process.
const std::string& Display() {
  static XServer server;
  return server.display();
}

class TColourForm : public TForm {
 public:
  explicit TColourForm(TComponent* Owner) : TForm(Owner) {
    Caption = "Colours";
    BorderStyle = bsSingle;
    ClientWidth = 200;
    ClientHeight = 100;
    Panel(10, 10, clRed, bvNone);
    Panel(60, 10, clLime, bvNone);
    Panel(110, 10, clWhite, bvLowered);
  }
  void Panel(int left, int top, TColor color, TPanelBevel bevel) {
    TPanel* p = new TPanel(this);
    p->Parent = this;
    p->SetBounds(left, top, 40, 20);
    p->Color = color;
    p->BevelOuter = bevel;
  }
};

// A machine and an application whose forms show in real windows on the shared server.
class RealWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Display().empty()) GTEST_SKIP() << "Xvfb is not installed (make deps installs it)";
    setenv("DISPLAY", Display().c_str(), 1);
    vm_ = std::make_unique<pc::testing::VirtualMachine>();
    delete Application;
    Application = new TApplication;
    ASSERT_TRUE(vcl::UseWindows());
  }

  void TearDown() override {
    if (!vm_) return;
    delete Application;
    Application = new TApplication;
    std::ostringstream sink;
    vcl::UseHeadless(sink);
    unsetenv("DISPLAY");
    vm_.reset();
  }

  std::unique_ptr<pc::testing::VirtualMachine> vm_;
};

TEST_F(RealWindows, FormIsDrawnWithItsSizeAndColours) {
  TColourForm* form = nullptr;
  Application->CreateForm(__classid(TColourForm), &form);
  form->Show();
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(vcl::ReadWindowPixels(form, rgb, width, height));
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(pixel(30, 20), 0xFF0000);   // red panel
  EXPECT_EQ(pixel(80, 20), 0x00FF00);   // lime panel
  EXPECT_EQ(pixel(130, 20), 0xFFFFFF);  // inside the lowered white panel
  EXPECT_EQ(pixel(150, 80), 0xC0C0C0);  // the form's button face
}

// An idle handler that is never done (a program polling a device) keeps the loop from
// waiting; the window must still take the user's input meanwhile.
TEST_F(RealWindows, WindowTakesInputWhileTheIdleHandlerPolls) {
  TColourForm* form = nullptr;
  Application->CreateForm(__classid(TColourForm), &form);
  int idles = 0;
  Application->OnIdle = [&](TObject*, bool& Done) {
    ++idles;
    Done = false;
  };
  form->Show();
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(vcl::ReadWindowPixels(form, rgb, width, height));  // the window is up
  ASSERT_TRUE(CloseBox(Display(), "Colours"));
  for (int i = 0; i < 200000 && !Application->Terminated; ++i) Application->HandleMessage();
  EXPECT_TRUE(Application->Terminated) << "the close box went unseen";
  EXPECT_GT(idles, 0);
}

}  // namespace
