// The tuner dialog, as far as the main window needs it: shown modally under the main
// window, handed the tuned frequency before it is shown, read back after OK, and told
// whether the card sees a video signal.
#ifndef CAPTURE_TUNE_H
#define CAPTURE_TUNE_H

#include <Classes.hpp>
#include <Controls.hpp>
#include <Forms.hpp>
#include <StdCtrls.hpp>

class TTunerForm : public TForm {
  __published : TEdit* edFreq;

 public:
  __fastcall TTunerForm(TComponent* Owner);

  // Shows the frequency (MHz) in the dialog.
  void SetFrequency(double mhz);

  double Frequency = 0;       // MHz, read by the main window after OK
  bool VideoPresent = false;  // set by the main window at every signal poll
};

extern TTunerForm* TunerForm;

#endif
