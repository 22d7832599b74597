// A stand-in for the tuner dialog until it is built: the interface the main window uses,
// without the dialog's own behaviour.
#include "tune.h"

TTunerForm* TunerForm = nullptr;

__fastcall TTunerForm::TTunerForm(TComponent* Owner) : TForm(Owner) {
  Name = "TunerForm";
  Caption = "Tune";
  BorderStyle = bsDialog;
  ClientWidth = 261;
  ClientHeight = 232;
  edFreq = new TEdit(this);
  edFreq->Name = "edFreq";
  edFreq->Parent = this;
  edFreq->SetBounds(18, 24, 57, 21);
}

void TTunerForm::SetFrequency(double mhz) {
  Frequency = mhz;
}
