// Speed buttons: buttons that never take the keyboard focus.
#ifndef VCL_BUTTONS_HPP
#define VCL_BUTTONS_HPP

#include "Controls.hpp"

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  bool Flat = false;
  bool Down = false;
};

#endif
