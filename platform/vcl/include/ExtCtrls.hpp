// Panels, timers and images.
#ifndef VCL_EXTCTRLS_HPP
#define VCL_EXTCTRLS_HPP

#include <cstdint>

#include "Controls.hpp"

enum TPanelBevel { bvNone, bvLowered, bvRaised };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);
  TPanelBevel BevelInner = bvNone;
  TPanelBevel BevelOuter = bvRaised;
  int BevelWidth = 1;
  TAlignment Alignment = taCenter;
};

// A timer on the machine's clock, serviced by the application's message loop: OnTimer runs
// every Interval milliseconds while Enabled. Changing Enabled or Interval starts the
// interval afresh.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  vcl::Property<bool> Enabled;
  vcl::Property<int> Interval;
  TNotifyEvent OnTimer;

  // Machine time (microseconds) of the next tick; pc::kForever when stopped.
  int64_t Due() const { return due_; }
  // Runs OnTimer and schedules the next tick.
  void Fire();

 private:
  void Restart();
  int64_t due_;
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* Picture;
  bool AutoSize = false;
  bool Stretch = false;
  bool Transparent = false;
};

#endif
