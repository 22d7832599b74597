// Components and controls: ownership, parents, geometry, focus and keys of one control.
#include <algorithm>

#include <Forms.hpp>

#include "vcl/forms/frontend.h"

// Each new component joins its owner's list, so the owner's destructor frees it as well.
TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  while (!components_.empty()) components_.back()->Free();
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TComponent::Free() {
  BeforeDestruction();
  delete this;
}

// ---- TControl -------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner),
      Parent(nullptr, [this] { MoveToParent(); }),
      Caption("", nullptr),
      Font(new TFont) {}

// The control leaves the list of the parent it was actually added to (attached_), then drops its
// front-end widget and remembered panel width, so a later control at the same address starts
// without them.
TControl::~TControl() {
  if (attached_) {
    auto& list = attached_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  vcl::CurrentFrontend().Forget(this);
  vcl::ForgetDescribed(this);
  delete Font;
}

// This runs whenever Parent is assigned. attached_ tracks the list this control is really in, so
// the old parent's list is cleaned before the new one gets it at its end.
void TControl::MoveToParent() {
  TWinControl* old = attached_;
  if (old) {
    auto& list = old->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  attached_ = Parent.get();
  if (attached_) attached_->controls_.push_back(this);
  ParentChanged(old);
}

// This control is already in the parent's list, so it is skipped in the count. With two other
// windowed siblings, TabOrder becomes 2, last in tab order.
void TControl::ParentChanged(TWinControl*) {
  TWinControl* parent = Parent.get();
  if (!parent) return;
  // Fonts and colours come from the parent, as the original's ParentFont and ParentColor
  // defaults have it for the controls that do not set their own.
  Font->Assign(*parent->Font);
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    int order = 0;
    for (TControl* c : parent->controls_)
      if (c != this && dynamic_cast<TWinControl*>(c)) ++order;
    self->TabOrder = order;
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  Left = ALeft;
  Top = ATop;
  Width = AWidth;
  Height = AHeight;
}

void TControl::Repaint() {
  vcl::CurrentFrontend().Refresh();
}

// A control is showing only if it and every parent up to the nearest form are Visible; a chain
// with no form is never showing.
bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->Parent.get()) {
    if (!c->Visible) return false;
    if (dynamic_cast<const TForm*>(c)) return true;
  }
  return false;
}

// Unlike Showing, this does not stop at a form: any disabled ancestor disables the control.
bool TControl::EnabledChain() const {
  for (const TControl* c = this; c; c = c->Parent.get())
    if (!c->Enabled) return false;
  return true;
}

TForm* TControl::ParentForm() const {
  for (const TControl* c = this; c; c = c->Parent.get())
    if (auto* form = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(form);
  return nullptr;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

// ---- TWinControl ------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// The control is forgotten by every enclosing form first. Each child's destructor then removes
// itself from controls_, so the loop ends.
TWinControl::~TWinControl() {
  for (TControl* c = Parent.get(); c; c = c->Parent.get())
    if (auto* form = dynamic_cast<TForm*>(c)) form->ForgetControl(this);
  // Child controls go with their parent.
  while (!controls_.empty()) delete controls_.back();
}

// Focus also needs the control's form to be the active one, unless there is no Application or that
// form is hidden.
bool TWinControl::CanFocus() const {
  if (!Showing() || !EnabledChain()) return false;
  TForm* form = ParentForm();
  return form && (!Application || Application->ActiveForm() == form || !form->Visible);
}

// Focus is only recorded as the form's ActiveControl; a form never becomes its own active control.
void TWinControl::SetFocus() {
  TForm* form = ParentForm();
  if (!form || form == this) return;
  form->ActiveControl = this;
}

bool TWinControl::Focused() const {
  TForm* form = ParentForm();
  return form && form->ActiveControl.get() == this;
}

// A handler that sets Key to 0 consumes the key, and KeyDown is skipped.
void TWinControl::DoKeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (Key) KeyDown(Key, Shift);
}

void TWinControl::DoKeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
  if (Key) KeyPress(Key);
}

// Only direct windowed children are listed. The sort is stable, so equal TabOrders keep their
// insertion order.
std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> list;
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) list.push_back(w);
  std::stable_sort(list.begin(), list.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder < b->TabOrder; });
  return list;
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}
