// The demo viewer's one window: video and teletext indicators, the header row as it
// arrives, the share of packets whose address decodes, and a box to tune the card by
// typing a frequency in MHz.
#ifndef OSTRELMAIN_H
#define OSTRELMAIN_H

#include <cstdint>

#include <Classes.hpp>
#include <Controls.hpp>
#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <StdCtrls.hpp>

class TMainForm : public TForm {
  // The formatter takes the designer's section for a bit-field.
  // clang-format off
 __published:
  TPanel* paVideo;
  // clang-format on
  TPanel* paTTX;
  TPanel* paHeader;
  TPanel* paSignalBg;
  TPanel* paSignal;
  TLabel* laSignal;
  TLabel* Label2;
  TEdit* Edit1;
  TLabel* Label3;
  TTimer* tmUpdate;
  void __fastcall FormCreate(TObject* Sender);
  void __fastcall FormDestroy(TObject* Sender);
  void __fastcall tmUpdateTimer(TObject* Sender);
  void __fastcall Edit1Change(TObject* Sender);

 public:
  __fastcall TMainForm(TComponent* Owner);

  // Polls the card while the application has nothing else to do.
  void __fastcall AppIdle(TObject* Sender, bool& Done);

  int32_t OpenResult = 0;    // what the open returned; 0 until an open is made
  int32_t LastIrqCount = 0;  // the interrupt count seen at the previous tick
  uint16_t GoodPackets = 0;  // since the previous tick: address decoded
  uint16_t BadPackets = 0;   // since the previous tick: address not decodable
};

extern TMainForm* MainForm;

// The text shown for an open's result code; empty for 0 and for codes the library does
// not return.
const char* OpenResultText(int32_t code);

#endif
