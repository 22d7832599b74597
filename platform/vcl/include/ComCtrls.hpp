// Progress bars and up-down controls.
#ifndef VCL_COMCTRLS_HPP
#define VCL_COMCTRLS_HPP

#include "Controls.hpp"

// Position stays within Min..Max; moving the range moves the position into it.
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  vcl::Property<int> Min;
  vcl::Property<int> Max;
  vcl::Property<int> Position;

 private:
  void Clamp();
};

// Arrow buttons bound to an edit box (Associate): a step moves Position by one between
// Min and Max and writes it into the edit box, which reads back what the user typed there.
class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);
  vcl::Property<TWinControl*> Associate;
  int Min = 0;
  int Max = 100;
  vcl::Property<int> Position;
  bool Wrap = false;
  TNotifyEvent OnChanging;

  // The user presses the upper (up = true) or lower arrow.
  void UserStep(bool up);

 private:
  void ShowPosition();
};

#endif
