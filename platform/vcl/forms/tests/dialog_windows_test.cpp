// What a dialog shows in a real window beyond plain buttons and boxes: a combo box with
// its list, and hints.
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>

#include "demo_form.h"
#include "real_windows.h"

namespace {

template <class W>
W* FindWidget(Fl_Group* group) {
  for (int i = 0; i < group->children(); ++i) {
    if (auto* w = dynamic_cast<W*>(group->child(i))) return w;
    if (Fl_Group* g = group->child(i)->as_group())
      if (W* found = FindWidget<W>(g)) return found;
  }
  return nullptr;
}

class DialogWindows : public vcl::testing::RealWindows {
 protected:
  void SetUp() override {
    vcl::testing::RealWindows::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Application->CreateForm(__classid(TDemoForm), &form);
    form->sbUp->Hint = "&Shift = Step 8Mhz";
    form->sbUp->ShowHint = true;
    form->Show();
    form->log.clear();
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(vcl::ReadWindowPixels(form, rgb, width, height));
    window = Fl::first_window();
    ASSERT_NE(window, nullptr);
  }

  // Brings the window up to date with the forms.
  void Sync() {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(vcl::ReadWindowPixels(form, rgb, width, height));
  }

  pc::testing::VirtualMachine vm;
  TDemoForm* form = nullptr;
  Fl_Window* window = nullptr;
};

// The arrow of the combo box drops down its entries; picking one is the user's pick, and
// the edit box shows the combo's text.
TEST_F(DialogWindows, ComboBoxListsItsEntriesAndPickingOneIsTheUsersPick) {
  auto* list = FindWidget<Fl_Menu_Button>(window);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 3);  // two entries and the end mark
  EXPECT_STREQ(list->text(0), "I");
  EXPECT_STREQ(list->text(1), "III");
  list->value(1);
  list->do_callback();
  Application->ProcessMessages();
  EXPECT_EQ(form->log, (std::vector<std::string>{"exit edFreq", "band III"}));
  EXPECT_EQ(form->ActiveControl, form->cbBand);

  form->cbBand->Items->Add("IV/V");
  form->cbBand->Text = "V";
  Sync();
  EXPECT_STREQ(list->text(2), "IV/V");
  auto* input = dynamic_cast<Fl_Input*>(list->parent()->child(0));
  ASSERT_NE(input, nullptr);
  EXPECT_STREQ(input->value(), "V");
}

TEST_F(DialogWindows, HintShowsAsTooltip) {
  Fl_Widget* up = vcl::testing::FindByLabel(window, ">");
  ASSERT_NE(up, nullptr);
  ASSERT_NE(up->tooltip(), nullptr);
  EXPECT_STREQ(up->tooltip(), "Shift = Step 8Mhz");
}

}  // namespace
