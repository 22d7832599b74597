// The main window in a real window on a virtual X server: its size and its indicators and
// quality bar as drawn.
#include <cstdlib>

#include "mainwindow_fixture.h"
#include "vcl/forms/tests/real_windows.h"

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

}  // namespace
}  // namespace capturetest
