// What a dialog that handles its own input relies on: a combo box whose change handler
// rewrites the box, and a handler that waits in a loop of its own while the person goes on
// working the windows.
#include "demo_form.h"

#include "vcl/forms/frontend.h"

namespace {

class DialogInput : public Desktop {
 protected:
  DialogInput() {
    form = Create<TDemoForm>();
    form->Show();
    form->log.clear();
  }
  TDemoForm* form;
};

// The handler's own assignment is the program's: it does not run the handler again.
TEST_F(DialogInput, ComboHandlerThatRewritesTheBoxRunsOncePerEdit) {
  int calls = 0;
  form->cbBand->OnChange = [&](TObject*) {
    ++calls;
    form->cbBand->Text = "I";
  };
  vcl::user::Focus(form->cbBand);
  vcl::user::Type("X");
  EXPECT_EQ(calls, 1);
  vcl::user::Pick(form->cbBand, 1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(form->cbBand->Text, "I");
}

// A combo box whose list is refilled shows the entry selected afterwards, even at the
// index that was selected before; the program's changes tell the handler nothing.
TEST_F(DialogInput, EmptyingAComboListEmptiesTheBox) {
  int calls = 0;
  form->cbBand->OnChange = [&](TObject*) { ++calls; };
  form->cbBand->ItemIndex = 1;
  form->cbBand->Items->Clear();
  EXPECT_EQ(form->cbBand->Text, "");
  EXPECT_EQ(form->cbBand->ItemIndex, -1);
  form->cbBand->Items->Add("IV");
  form->cbBand->Items->Add("V");
  form->cbBand->ItemIndex = 1;
  EXPECT_EQ(form->cbBand->Text, "V");
  EXPECT_EQ(calls, 0);
}

// A front-end that counts how often it is asked for the person's input.
class CountingFrontend : public vcl::Frontend {
 public:
  explicit CountingFrontend(int& polls) : polls_(polls) {}
  void Refresh() override {}
  void Wait(int64_t) override {}
  int MessageBox(const AnsiString&, const AnsiString&, UINT) override { return IDOK; }
  void Poll() override { ++polls_; }

 private:
  int& polls_;
};

// A handler that waits with ProcessMessages still takes what the person does in the
// windows meanwhile.
TEST_F(DialogInput, ProcessMessagesTakesThePersonsInput) {
  int polls = 0;
  vcl::SetFrontend(std::make_unique<CountingFrontend>(polls));
  Application->ProcessMessages();
  EXPECT_EQ(polls, 1);
}

}  // namespace
