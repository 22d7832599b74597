// A form in a real window on a virtual X server: its size and colours as drawn.
#include "demo_form.h"
#include "real_windows.h"

namespace {

using vcl::testing::FindByLabel;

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

class RealWindows : public vcl::testing::RealWindows {
 protected:
  pc::testing::BareMachine vm;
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
