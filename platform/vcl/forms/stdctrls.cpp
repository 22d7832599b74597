// Labels, static texts, group boxes, edit boxes, buttons, check boxes, radio buttons and
// combo boxes.
#include <StdCtrls.hpp>

#include <functional>

#include <Forms.hpp>

namespace {
// Copies the parent's colour once, when the parent changes; a later change of the parent's colour
// is not followed. With no parent, the colour stays as it was.
void TakeParentColor(TControl* control) {
  if (control->Parent.get()) control->Color = control->Parent.get()->Color;
}

// The list of a combo box. Emptying it empties the box too, as the control's reset does.
class ComboItems : public TStringList {
 public:
  // The callback runs after the list is emptied, and the combo box uses it to drop its index and
  // text.
  explicit ComboItems(std::function<void()> cleared) : cleared_(std::move(cleared)) {}
  void Clear() override {
    TStringList::Clear();
    cleared_();
  }

 private:
  std::function<void()> cleared_;
};
}  // namespace

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}
void TLabel::ParentChanged(TWinControl* old) {
  TGraphicControl::ParentChanged(old);
  TakeParentColor(this);
}

TStaticText::TStaticText(TComponent* AOwner) : TWinControl(AOwner) {}
void TStaticText::ParentChanged(TWinControl* old) {
  TWinControl::ParentChanged(old);
  TakeParentColor(this);
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {}
void TGroupBox::ParentChanged(TWinControl* old) {
  TWinControl::ParentChanged(old);
  TakeParentColor(this);
}

// ---- TEdit ----------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner)
    : TWinControl(AOwner), Text("", [this] {
        // Assigned text puts the caret at its start, as the edit control does.
        if (!user_edit_) {
          SelStart = 0;
          SelLength = 0;
        }
        // Every assignment, whether the program's or the user's, reports a change here.
        // TComboBox's Change filters out the program's.
        Change();
      }) {
  TabStop = true;
  Color = clWindow;
}

void TEdit::SelectAll() {
  SelStart = 0;
  SelLength = static_cast<int>(Text->size());
}

// Replaces the whole text as the user would, so OnChange fires even when the text stays the same.
// The caret is then clamped: with text "abc", caret 10 gives 3 and -2 gives 0. A read-only edit
// ignores the call.
void TEdit::UserEdit(const AnsiString& text, int caret) {
  if (ReadOnly) return;
  SelStart = 0;
  SelLength = static_cast<int>(Text->size());
  ReplaceSelection(text);
  SelStart = std::max(0, std::min(caret, static_cast<int>(Text->size())));
}

void TEdit::Change() {
  if (OnChange) OnChange(this);
}

void TEdit::DoEnter() {
  // Focus arriving selects the whole text.
  SelectAll();
  TWinControl::DoEnter();
}

// Out-of-range selections are clamped first. For "hello" with SelStart 3 and SelLength 10, start 3
// and length 2 give "hel" plus the inserted text, with the caret just after it.
void TEdit::ReplaceSelection(const AnsiString& inserted) {
  const AnsiString& text = Text;
  int size = static_cast<int>(text.size());
  int start = std::min(std::max(SelStart, 0), size);
  int length = std::min(std::max(SelLength, 0), size - start);
  AnsiString next = text.substr(0, start) + inserted + text.substr(start + length);
  SelStart = start + static_cast<int>(inserted.size());
  SelLength = 0;
  // Raised while Text is assigned, so the Text callback keeps the caret set above instead of
  // moving it to 0. The catch lowers it again if a handler throws.
  user_edit_ = true;
  try {
    // The user's edit tells of a change even when it leaves the same text.
    if (next == Text.get()) Change();
    Text = next;
  } catch (...) {
    user_edit_ = false;
    throw;
  }
  user_edit_ = false;
}

void TEdit::KeyDown(WORD& Key, TShiftState) {
  int size = static_cast<int>(Text->size());
  switch (Key) {
    case VK_LEFT:
      // With a selection, Left collapses it to its start and Right to its end (SelStart 2 with
      // SelLength 3 goes to 5). Without one, each key moves one character, stopping at 0 and at
      // the text's size.
      SelStart = std::max(0, std::min(SelStart, size) - (SelLength ? 0 : 1));
      SelLength = 0;
      break;
    case VK_RIGHT:
      SelStart = std::min(size, SelStart + (SelLength ? SelLength : 1));
      SelLength = 0;
      break;
    case VK_HOME:
      SelStart = SelLength = 0;
      break;
    case VK_END:
      SelStart = size;
      SelLength = 0;
      break;
    case VK_DELETE:
      if (ReadOnly) break;
      // With no selection, Delete takes the character after the caret; at the end of the text
      // there is nothing to delete.
      if (!SelLength && SelStart < size) SelLength = 1;
      if (SelLength) ReplaceSelection("");
      break;
    default:
      break;
  }
}

void TEdit::KeyPress(char& Key) {
  if (ReadOnly) return;
  if (Key == '\b') {
    // With no selection, Backspace takes the character before the caret; at position 0 it does
    // nothing.
    if (!SelLength && SelStart > 0) {
      --SelStart;
      SelLength = 1;
    }
    if (SelLength) ReplaceSelection("");
    return;
  }
  // Other control characters are ignored and do not change the text.
  if (static_cast<unsigned char>(Key) < 32) return;
  // The selected characters are about to be replaced, so they don't count. "abcd" with MaxLength 4
  // beeps, but with one character selected it takes the key.
  int kept = static_cast<int>(Text->size()) - SelLength;
  if (MaxLength > 0 && kept >= MaxLength) {
    MessageBeep(0);
    return;
  }
  ReplaceSelection(AnsiString(1, Key));
}

// ---- TButton --------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  TabStop = true;
}

void TButton::Click() {
  // The form gets this button's ModalResult before the click handlers run.
  if (TForm* form = ParentForm()) form->ModalResult = ModalResult;
  TWinControl::Click();
}

void TButton::KeyPress(char& Key) {
  if (Key == ' ') Click();
}

// ---- Check boxes and radio buttons ------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner)
    : TWinControl(AOwner), Checked(false, [this] { CheckedChanged(); }) {
  TabStop = true;
}

void TButtonControl::KeyPress(char& Key) {
  if (Key == ' ') UserClick();
}

void TButtonControl::ParentChanged(TWinControl* old) {
  TWinControl::ParentChanged(old);
  TakeParentColor(this);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {}

void TRadioButton::CheckedChanged() {
  // Unchecking stops here and fires no Click.
  if (!Checked) return;
  // One checked radio button per parent.
  if (TWinControl* parent = Parent.get()) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i));
      // Store sets the other buttons without running their own CheckedChanged, so only this button
      // fires Click.
      if (other && other != this) other->Checked.Store(false);
    }
  }
  Click();
}

// ---- TComboBox ------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner)
    : TEdit(AOwner),
      Items(new ComboItems([this] {
        // Uses Store so that this reset does not run ItemIndex's own range check.
        ItemIndex.Store(-1);
        Text = "";
      })),
      ItemIndex(-1, [this] {
        int index = ItemIndex;
        // An index outside the list is turned back to -1 and leaves the text as it was; with 3
        // items, setting 5 gives -1.
        if (index >= 0 && index < Items->Count)
          Text = Items->Strings[index];
        else
          ItemIndex.Store(-1);
      }) {}

TComboBox::~TComboBox() {
  // The box owns its list and frees it here.
  delete Items;
}

void TComboBox::Change() {
  // Only the user's editing and picking reach OnChange; what the handler assigns in turn
  // is the program's.
  if (!user_edit_) return;
  user_edit_ = false;
  TEdit::Change();
}

void TComboBox::UserPick(int index) {
  if (index < 0 || index >= Items->Count) return;
  // The text follows the index through ItemIndex's callback. That change arrives while user_edit_
  // is false, so Change drops it, and OnChange is called directly below, once.
  ItemIndex = index;
  SelectAll();
  user_edit_ = true;
  Click();
  user_edit_ = false;
  if (OnChange) OnChange(this);
}

void TComboBox::KeyDown(WORD& Key, TShiftState Shift) {
  if (Key == VK_UP || Key == VK_DOWN) {
    // Up and Down step through the list and stop at its ends. From -1, Down picks item 0 and Up
    // does nothing.
    int next = ItemIndex + (Key == VK_DOWN ? 1 : -1);
    if (next >= 0 && next < Items->Count) UserPick(next);
    return;
  }
  // A drop-down list takes no caret or Delete keys.
  if (Style != csDropDownList) TEdit::KeyDown(Key, Shift);
}

void TComboBox::KeyPress(char& Key) {
  if (Style == csDropDownList) return;
  TEdit::KeyPress(Key);
  // After each typed key the index follows the text: the position of the item equal to the text,
  // or -1 when none is.
  ItemIndex.Store(Items->IndexOf(Text));
}
