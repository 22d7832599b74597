// The capture program's main window: it reads the configuration, creates the capture
// thread (which opens the card) and drives it with timers; shows the video, teletext and
// data indicators, the live header row, the reception quality and the tuned frequency;
// writes the page files; and opens the tuner dialog.
#ifndef CAPTURE_TTXSKIMLOMAIN_H
#define CAPTURE_TTXSKIMLOMAIN_H

#include <cstdint>
#include <memory>

#include <Buttons.hpp>
#include <Classes.hpp>
#include <Controls.hpp>
#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <IniFiles.hpp>
#include <Messages.hpp>
#include <StdCtrls.hpp>

#include "captureoptions.h"
#include "pagefilewriter.h"
#include "pagestore.h"
#include "threadmessages.h"

class TVornakMainForm : public TForm {
  // The formatter takes the designer's section for a bit-field.
  // clang-format off
 __published:
  TPanel* paVideo;
  // clang-format on
  TLabel* Label1;
  TPanel* paTTX;
  TLabel* Label2;
  TPanel* paData;
  TLabel* Label3;
  TPanel* paHeader;
  TPanel* paSignalBg;
  TPanel* paSignal;
  TLabel* laSignal;
  TStaticText* stFreq;
  TStaticText* stMhz;
  TSpeedButton* sbTuner;
  TTimer* tmSignal;
  TTimer* tmStoreData;
  TTimer* tmPageLife;
  TTimer* tmInit;
  void __fastcall FormCreate(TObject* Sender);
  void __fastcall FormDestroy(TObject* Sender);
  void __fastcall FormCloseQuery(TObject* Sender, bool& CanClose);
  void __fastcall tmSignalTimer(TObject* Sender);
  void __fastcall tmStoreDataTimer(TObject* Sender);
  void __fastcall tmPageLifeTimer(TObject* Sender);
  void __fastcall tmInitTimer(TObject* Sender);
  void __fastcall sbTunerClick(TObject* Sender);

 public:
  __fastcall TVornakMainForm(TComponent* Owner);

  // The program's status when the configuration could not be saved at exit (1 to 5 say
  // why the card did not open, 6 that it refused to start).
  static constexpr int kSaveFailedExitCode = 7;

  // Writes the page file of a snapshot, or deletes it when the snapshot holds no
  // subpage; the snapshot then waits in RetryPage when that failed.
  void StorePage(TPage* snapshot);

  void WMHeaderReady(TMessage& Message);
  void WMIrqCount(TMessage& Message);
  void WMQuality(TMessage& Message);
  void WMPage(TMessage& Message);

  int32_t LastIrqCount = 0;  // the interrupt count of the previous signal poll
  AnsiString AppDir;         // the program's folder, ending in a separator
  AnsiString IniName;
  TIniFile* Ini = nullptr;
  int32_t WriteError = 0;      // 1: the last page file write failed
  AnsiString LastHeader;       // the header text shown last
  TPage* RetryPage = nullptr;  // the snapshot waiting in Writer for another attempt
  AnsiString Prefix;           // page file names: OutputDir, Prefix, ".", three hex digits
  AnsiString OutputDir;
  // How the page files are written (GENERAL TEXT).
  TPageTextMode PageText = TPageTextMode::Czech;
  // Writes the page files and their pictures (GENERAL HTML=1).
  std::unique_ptr<TPageFileWriter> Writer;
  Extended Frequency = 0;  // the tuned frequency, MHz

  BEGIN_MESSAGE_MAP
  VCL_MESSAGE_HANDLER(WM_HEADERREADY, TMessage, WMHeaderReady)
  VCL_MESSAGE_HANDLER(WM_IRQCOUNT, TMessage, WMIrqCount)
  VCL_MESSAGE_HANDLER(WM_QUALITY, TMessage, WMQuality)
  VCL_MESSAGE_HANDLER(WM_PAGE, TMessage, WMPage)
  END_MESSAGE_MAP(TForm)

 private:
  // At start, before the first page file is written: the pending files of this prefix
  // that a killed run left in OutputDir go.
  void RemoveLeftoversOfKilledRun();
  // At exit: VARS LEFT, TOP and MINIMIZED; then the configuration file is closed.
  void SavePosition();
  // Stops the capture thread, which frees the store and closes the card.
  void FreeCapture();
  // Before the card is opened: refuses a PREFIX that cannot name page files in OUTPUTDIR,
  // and takes the folder's lock for PREFIX (OutputLock), so that a second program on the
  // same pages does not start. False when the program does not start (status 6).
  bool TakeOutputFolder();
  HANDLE OutputLock = INVALID_HANDLE_VALUE;  // held while the program runs
  void PostToThread(UINT message, LPARAM lParam = 0);
  // Sends Frequency to the card.
  void Tune();
  // Asks the capture thread for the next snapshot, unless a request is on its way: with
  // one request at a time two snapshots never compete for RetryPage.
  void RequestPage();
  // A request that got no answer for a few ticks was lost, or its answer was: stores
  // the snapshot the answer left in Handover, if any, so that the next one can come.
  void GiveUpOnRequest();
  // Paints what the writer answered for the page it stored.
  void ShowStored(const TStoreAnswer& answer);
  // Tells the person at stderr, and whoever watches the program's debug output.
  void Say(const AnsiString& text);
  // The same on stderr alone, as "program: text".
  static void SayOnStderr(const AnsiString& text);
  // The reception quality shown last, in percent, and the label's text for it.
  double qualityShown_ = -1;
  AnsiString qualityText_;
  bool pageRequested_ = false;
  int ticksWithoutAnswer_ = 0;  // storing ticks since the request on its way was posted
  int requestsUnanswered_ = 0;  // requests given up on in a row with nothing handed over
};

extern TVornakMainForm* VornakMainForm;

#endif
