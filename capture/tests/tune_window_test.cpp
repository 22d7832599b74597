// The tuner dialog in a real window: opened under the main window's stand-in as the Tune
// button opens it, and read back as drawn.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include "tuner_desk.h"
#include "vcl/forms/tests/real_windows.h"

namespace tunertest {
namespace {

using TunerWindow = vcl::testing::RealWindows;

TEST_F(TunerWindow, OpensUnderTheMainWindowWithItsControlsDrawn) {
  TunerDesk desk({.windows = true});
  bool read = false;
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  Fl_Window* window = nullptr;
  desk.At(0, [&] {
    read = vcl::ReadWindowPixels(desk.tuner, rgb, width, height);
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
      if (w->label() && std::string(w->label()) == "Tune") window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->x(), desk.host->Left);
    EXPECT_EQ(window->y(), desk.host->Top + desk.host->Height);
    vcl::user::Click(desk.tuner->btClose);
  });
  // Channel 41 of the CCIR plan: the bar is filled a little over half.
  EXPECT_EQ(desk.host->ShowTuner(631.25), mrCancel);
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
}  // namespace tunertest
