/*
 * Builds the startup splash window in code: a fixed-size, screen-centred form with an auto-sized
 * image at its top-left corner and two bold navy labels placed over it.
 */
#include "Splash.h"

#include "placecontrol.h"

TSplashForm* SplashForm = nullptr;

namespace {

// Places one bold navy 10-point label on the form, named and positioned as given, transparent so
// the image behind it shows through.
TLabel* Title(TSplashForm* form, const char* name, int left, int top, const char* caption) {
  TLabel* label = Place<TLabel>(form, name, form, left, top);
  label->Caption = caption;
  label->Font->Color = clNavy;
  label->Font->Style = TFontStyles() << fsBold;
  label->Font->Size = 10;
  label->Transparent = true;
  return label;
}

}  // namespace

__fastcall TSplashForm::TSplashForm(TComponent* Owner) : TForm(Owner) {
  Name = "SplashForm";
  Caption = "Initialization";
  BorderStyle = bsSingle;
  BorderIcons >> biSystemMenu >> biMinimize >> biMaximize;
  Position = poScreenCenter;
  ClientWidth = 244;
  ClientHeight = 162;
  Image1 = Place<TImage>(this, "Image1", this, 0, 0);
  Image1->AutoSize = true;
  Label1 = Title(this, "Label1", 64, 112, "Teletext Skimlo");
  Label2 = Title(this, "Label2", 96, 132, "V 3.01");
}
