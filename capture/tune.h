// The tuner dialog "Tune": the user types a frequency, steps it, picks a channel of the
// OIRT or the CCIR plan, or lets the dialog search for the next frequency with a picture.
// Every change goes to the capture thread at once (WM_TUNE), so the main window's
// indicators follow while the dialog is open. OK keeps the frequency and stores the plan;
// Cancel leaves it to the main window to tune back. The module also gives the frequency
// routines that the main window uses.
#ifndef CAPTURE_TUNE_H
#define CAPTURE_TUNE_H

#include <Buttons.hpp>
#include <Classes.hpp>
#include <ComCtrls.hpp>
#include <Controls.hpp>
#include <Forms.hpp>
#include <IniFiles.hpp>
#include <StdCtrls.hpp>

#include "channelscol.h"
#include "frequency.h"

class TTunerForm : public TForm {
  // The formatter takes the designer's section for a bit-field.
  // clang-format off
 __published:
  TGroupBox* GroupBox3;
  // clang-format on
  TEdit* edFreq;
  TSpeedButton* sbDown;
  TSpeedButton* sbUp;
  TStaticText* stFreq;
  TGroupBox* GroupBox4;
  TButton* btSet;
  TButton* btClose;
  TGroupBox* GroupBox2;
  TLabel* Label1;
  TLabel* Label2;
  TRadioButton* rbCCIR;
  TRadioButton* rbOIRT;
  TComboBox* cbBand;
  TComboBox* cbChannel;
  TGroupBox* GroupBox1;
  TProgressBar* pbTune;
  TButton* btAutoDown;
  TCheckBox* cbFine;
  TButton* btAutoUp;
  void __fastcall FormCreate(TObject* Sender);
  void __fastcall FormDestroy(TObject* Sender);
  void __fastcall FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void __fastcall edFreqChange(TObject* Sender);
  void __fastcall sbDownClick(TObject* Sender);
  void __fastcall sbUpClick(TObject* Sender);
  void __fastcall btSetClick(TObject* Sender);
  void __fastcall rbCCIRClick(TObject* Sender);
  void __fastcall rbOIRTClick(TObject* Sender);
  void __fastcall cbBandChange(TObject* Sender);
  void __fastcall cbChannelChange(TObject* Sender);
  void __fastcall btAutoDownClick(TObject* Sender);
  void __fastcall btAutoUpClick(TObject* Sender);
  void __fastcall btAutoDownExit(TObject* Sender);
  void __fastcall btAutoUpExit(TObject* Sender);
  void __fastcall pbTuneMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                  int Y);

 public:
  __fastcall TTunerForm(TComponent* Owner);

  // Shows the frequency, sends it to the capture thread and makes the nearest channel
  // current. The main window calls it before each showing.
  void SetFrequency(double X);

  // The frequency shown and last sent; the main window takes it after OK.
  double Frequency = 0;

 private:
  TChannels* FChannels = nullptr;  // absent when channels.dta could not be read
  TIniFile* FIniFile = nullptr;    // the program's configuration file
  // Search in progress: -1 down, +1 up, 0 none. Losing the focus of a search button sets 0.
  int FDirection = 0;

 public:
  // Written by the main window at every signal poll: the card's interrupts are coming.
  bool VideoPresent = false;

 private:
  void FillChannelCombo();
  void ShowChannel();
  void WaitMs(int N);
  void AutoSearch();

  // A table with channels in the selected plan: what the channel controls work on.
  bool HasChannels() const;
  void SwitchPlan(bool oirt);
  void ShowPlan();
  void ChannelChosen();
  // Sends the frequency to the capture thread; false when its kHz do not fit 32 bits.
  bool Tune(double mhz);
  void ShowInvalid();
};

extern TTunerForm* TunerForm;

#endif
