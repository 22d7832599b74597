// A form in a real window on a virtual X server: its size and colours as drawn.
#include <cstdlib>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include "demo_form.h"
#include "vcl/forms/tests/x_server.h"

namespace {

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

// A machine, an application in real windows on the test program's own X server.
class RealWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (vcl::testing::Server().display().empty()) GTEST_SKIP() << "Xvfb is not installed (make deps installs it)";
    setenv("DISPLAY", vcl::testing::Server().display().c_str(), 1);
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

  pc::testing::VirtualMachine vm;
  std::ostringstream sink;
};

Fl_Widget* FindByLabel(Fl_Group* group, const std::string& label) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* w = group->child(i);
    if (w->label() && label == w->label()) return w;
    if (Fl_Group* g = w->as_group())
      if (Fl_Widget* found = FindByLabel(g, label)) return found;
  }
  return nullptr;
}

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

// What the person does in the window reaches the forms as the simulated user's actions:
// a key goes through the form's key preview, a button press clicks the speed button, and
// what the forms change shows in the widgets.
TEST_F(RealWindows, InputFromTheWindowReachesTheForm) {
  TDemoForm* form = nullptr;
  Application->CreateForm(__classid(TDemoForm), &form);
  form->Show();
  form->log.clear();
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(vcl::ReadWindowPixels(form, rgb, width, height));
  Fl_Window* window = Fl::first_window();
  ASSERT_NE(window, nullptr);

  Fl::e_keysym = FL_Right;
  Fl::e_state = FL_SHIFT;
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
  EXPECT_EQ(window->handle(FL_KEYBOARD), 1);
  Fl::e_state = 0;
  Fl_Widget* up = FindByLabel(window, ">");
  ASSERT_NE(up, nullptr);
  up->do_callback();
  Application->ProcessMessages();
  EXPECT_EQ(form->log, (std::vector<std::string>{"step up 8", "sbUp"}));

  form->sbUp->Caption = "+";
  ASSERT_TRUE(vcl::ReadWindowPixels(form, rgb, width, height));
  EXPECT_EQ(FindByLabel(window, ">"), nullptr);
  EXPECT_NE(FindByLabel(window, "+"), nullptr);
}

}  // namespace
