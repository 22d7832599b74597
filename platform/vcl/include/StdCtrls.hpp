// The standard controls: labels, static texts, edit boxes, push buttons, group boxes,
// radio buttons, check boxes and combo boxes.
#ifndef VCL_STDCTRLS_HPP
#define VCL_STDCTRLS_HPP

#include <memory>

#include "Controls.hpp"

// Labels, static texts, group boxes, check boxes and radio buttons take their parent's
// colour when they are put on it.
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  bool Transparent = false;
  bool AutoSize = true;

 protected:
  void ParentChanged(TWinControl* old) override;
};

class TStaticText : public TWinControl {
 public:
  explicit TStaticText(TComponent* AOwner);
  bool AutoSize = true;

 protected:
  void ParentChanged(TWinControl* old) override;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* AOwner);

 protected:
  void ParentChanged(TWinControl* old) override;
};

// A single-line edit box. Assigning Text runs OnChange when the text differs, as typing
// does. The caret and selection are SelStart and SelLength.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);

  vcl::Property<AnsiString> Text;
  // The most the user may type; 0 means no limit. Assigned text is not cut.
  int MaxLength = 0;
  bool ReadOnly = false;
  int SelStart = 0;
  int SelLength = 0;
  TNotifyEvent OnChange;

  void SelectAll();
  void Clear() { Text = ""; }
  // The user replaced the whole text (a window toolkit's edit box reports it so); the
  // caret ends at `caret`.
  void UserEdit(const AnsiString& text, int caret);

 protected:
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  bool ClickFocuses() const override { return true; }
  virtual void Change();
  // Text as the user edits it: replaces the selection by `inserted`.
  void ReplaceSelection(const AnsiString& inserted);
  // True while a change comes from the user's editing.
  bool user_edit_ = false;
};

// A push button. A click sets the form's ModalResult to the button's before OnClick runs.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  bool Default = false;
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  void Click() override;

 protected:
  void KeyPress(char& Key) override;
  bool ClickFocuses() const override { return true; }
};

// Check box and radio button. Assigning Checked a new value runs OnClick; a checked radio
// button clears the others on the same parent.
class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);
  vcl::Property<bool> Checked;

 protected:
  virtual void CheckedChanged() { Click(); }
  void KeyPress(char& Key) override;
  bool ClickFocuses() const override { return true; }
  void ParentChanged(TWinControl* old) override;
};

class TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  void UserClick() override { Checked = !Checked; }
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  void UserClick() override { Checked = true; }
  bool IsTabStop() const override { return TabStop && Checked; }

 protected:
  void CheckedChanged() override;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// A combo box. OnChange runs when the user picks an entry or edits the text, not when the
// program assigns Text or ItemIndex.
class TComboBox : public TEdit {
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  TComboBoxStyle Style = csDropDown;
  TStrings* Items;
  // Selecting an entry shows its text; -1 selects none.
  vcl::Property<int> ItemIndex;
  int DropDownCount = 8;

  // What the user does when picking entry `index` from the list.
  void UserPick(int index);

 protected:
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Change() override;
};

#endif
