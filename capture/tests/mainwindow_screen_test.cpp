// The main window in a real window on a virtual X server: its size and its indicators and
// quality bar as drawn, and the tuner dialog opened by its Tune button under it.
#include <cstdlib>

#include "mainwindow_fixture.h"
#include "real_windows.h"
#include "vcl/forms/user.h"

namespace capturetest {
namespace {

class MainWindowOnScreen : public MainWindowTest {
 protected:
  void SetUp() override {
    if (vcl::testing::Server().display().empty())
      GTEST_SKIP() << "Xvfb is not installed (make deps installs it)";
    setenv("DISPLAY", vcl::testing::Server().display().c_str(), 1);
  }
  void TearDown() override { unsetenv("DISPLAY"); }
};

TEST_F(MainWindowOnScreen, IndicatorsAndQualityBarAreDrawn) {
  Boot({.air = ""});  // nothing on the air changes what the test shows
  ASSERT_TRUE(vcl::UseWindows());
  TVornakMainForm* form = CreateWindows();
  form->Show();
  form->Perform(WM_IRQCOUNT, 0, form->LastIrqCount + 1);  // the interrupts move: video
  form->Perform(WM_QUALITY, 100, 0);                      // every packet good

  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(vcl::ReadWindowPixels(form, rgb, width, height));
  EXPECT_EQ(width, 364);
  EXPECT_EQ(height, 82);
  auto pixel = [&](int x, int y) { return vcl::testing::PixelAt(rgb, width, x, y); };
  EXPECT_EQ(pixel(22, 18), 0x00FF00u);   // paVideo, lime
  EXPECT_EQ(pixel(22, 42), 0x00FF00u);   // paTTX, lime
  EXPECT_EQ(pixel(21, 65), 0x808080u);   // paData, grey
  EXPECT_EQ(pixel(101, 59), 0x008000u);  // the bar's left end, green
  EXPECT_EQ(pixel(202, 59), 0x008000u);  // its right end: 104 pixels from 100
  EXPECT_EQ(pixel(205, 59), 0xFFFFFFu);  // and no further
  EXPECT_EQ(pixel(98, 70), 0xFFFFFFu);   // the white frame around it
  EXPECT_EQ(pixel(100, 30), 0xFFFFFFu);  // the empty header panel
}

// The Tune button opens the dialog as a window of its own directly under the main
// window, at the stored frequency: channel 41 of the CCIR plan fills the bar a little
// over half.
TEST_F(MainWindowOnScreen, TuneOpensTheDialogUnderTheWindowWithItsControlsDrawn) {
  Boot({}, "[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=631.25\n");
  ASSERT_TRUE(vcl::UseWindows());
  TVornakMainForm* form = CreateWindows();
  form->Show();
  // Real windows wait on the wall clock: the machine's time goes on here, and what fell
  // due meanwhile (the Tune button is enabled a second after the start) is handled then.
  pc::Sleep(1'500'000);
  Application->ProcessMessages();
  ASSERT_TRUE(form->sbTuner->Enabled);

  bool read = false;
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  int x = -1, y = -1;  // where the dialog's window stands on the screen
  vcl::user::Later(
      [&] {
        read = vcl::ReadWindowPixels(TunerForm, rgb, width, height);
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
          if (w->label() && std::string(w->label()) == "Tune") x = w->x(), y = w->y();
        EXPECT_TRUE(vcl::user::Click(TunerForm->btClose));
      },
      pc::Now());
  EXPECT_TRUE(vcl::user::Click(form->sbTuner));  // returns when the dialog has closed
  EXPECT_FALSE(TunerForm->Visible);
  EXPECT_EQ(x, form->Left);
  EXPECT_EQ(y, form->Top + form->Height);
  ASSERT_TRUE(read);
  EXPECT_EQ(width, 261);
  EXPECT_EQ(height, 232);
  using vcl::testing::PixelAt;
  EXPECT_EQ(PixelAt(rgb, width, 30, 183), 0x000080u);   // the bar's filled part
  EXPECT_NE(PixelAt(rgb, width, 200, 183), 0x000080u);  // and the rest
  EXPECT_EQ(PixelAt(rgb, width, 70, 34), 0xFFFFFFu);    // inside edFreq, after the text
  EXPECT_EQ(PixelAt(rgb, width, 258, 230), 0xC0C0C0u);  // the dialog's face
}

}  // namespace
}  // namespace capturetest
