// The window shown while the capture program starts up (the card's firmware download
// takes a few seconds). It has no behaviour of its own.
#ifndef CAPTURE_SPLASH_H
#define CAPTURE_SPLASH_H

#include <Classes.hpp>
#include <Controls.hpp>
#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <StdCtrls.hpp>

class TSplashForm : public TForm {
  // The formatter takes the designer's section for a bit-field.
  // clang-format off
 __published:
  TImage* Image1;
  // clang-format on
  TLabel* Label1;
  TLabel* Label2;

 public:
  __fastcall TSplashForm(TComponent* Owner);
};

extern TSplashForm* SplashForm;

#endif
