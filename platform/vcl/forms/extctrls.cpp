// Panels, timers, images, progress bars, up-down controls and speed buttons.
#include <Buttons.hpp>
#include <ComCtrls.hpp>
#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <StdCtrls.hpp>

#include "pc/clock.h"

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), Picture(new TPicture) {}
TImage::~TImage() {
  delete Picture;
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {}

// ---- TTimer ---------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner)
    : TComponent(AOwner),
      Enabled(true, [this] { Restart(); }),
      Interval(1000, [this] { Restart(); }),
      due_(pc::kForever) {
  // The timer goes on the application's list before Restart sets its first deadline.
  if (Application) Application->AddTimer(this);
  Restart();
}

TTimer::~TTimer() {
  if (Application) Application->RemoveTimer(this);
}

void TTimer::Restart() {
  // Interval is multiplied by 1000 into the clock's units, so 1000 gives a deadline 1,000,000
  // ahead. A disabled timer or an Interval of 0 or less gets kForever and never fires.
  due_ = Enabled && Interval > 0 ? pc::DeadlineAfter(int64_t{Interval} * 1000) : pc::kForever;
}

void TTimer::Fire() {
  // The next tick counts from this one; ticks missed while the loop was busy are dropped.
  const int64_t period = int64_t{Interval} * 1000;
  // For example, with Interval 100 and due_ 5,000,000, the next tick is due at 5,100,000. If that
  // is already past, the timer counts from now instead.
  due_ += period;
  if (due_ <= pc::Now()) due_ = pc::DeadlineAfter(period);
  // The handler runs after the next deadline is set, so if it changes Enabled or Interval, its
  // Restart takes precedence.
  if (OnTimer) OnTimer(this);
}

// ---- TProgressBar ---------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner)
    : TWinControl(AOwner),
      Min(0, [this] { Clamp(); }),
      Max(100, [this] { Clamp(); }),
      Position(0, [this] { Clamp(); }) {}

void TProgressBar::Clamp() {
  int p = Position;
  // Max is checked before Min, so when Min exceeds Max, Min wins. With Min 10, Max 5 and Position
  // 7, the result is 10.
  if (p > Max) p = Max;
  if (p < Min) p = Min;
  Position.Store(p);
}

// ---- TUpDown --------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* AOwner)
    : TWinControl(AOwner),
      Associate(nullptr, [this] { ShowPosition(); }),
      Position(0, [this] { ShowPosition(); }) {}

void TUpDown::ShowPosition() {
  // Only a TEdit associate is updated; any other associate is ignored.
  if (auto* edit = dynamic_cast<TEdit*>(Associate.get())) edit->Text = IntToStr(Position);
}

void TUpDown::UserStep(bool up) {
  int position = Position;
  // The arrows step from what the edit box shows, the user's typing included.
  if (auto* edit = dynamic_cast<TEdit*>(Associate.get())) {
    try {
      // If stoi throws, Position is kept; leading digits are accepted, so "12abc" gives 12.
      position = std::stoi(edit->Text.get());
    } catch (...) {
    }
  }
  position += up ? 1 : -1;
  // With Max 10 and 10 shown, stepping up gives 11, which becomes Min when Wrap is set and 10
  // otherwise.
  if (position > Max) position = Wrap ? Min : Max;
  if (position < Min) position = Wrap ? Max : Min;
  Position.Store(position);
  // The edit is rewritten with the stored number, replacing whatever was typed, before OnClick
  // runs.
  ShowPosition();
  Click();
}
