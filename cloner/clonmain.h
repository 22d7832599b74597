// The cloner's one window: a channel field with arrows, the identifier the copy will
// carry, and "Go !" to write vornakN.vxd beside the master vornakm.vxd.
#ifndef CLONMAIN_H
#define CLONMAIN_H

#include <cstdint>

#include <Classes.hpp>
#include <ComCtrls.hpp>
#include <Controls.hpp>
#include <Forms.hpp>
#include <StdCtrls.hpp>

class TForm1 : public TForm {
  // The formatter takes the designer's section for a bit-field.
  // clang-format off
 __published:
  TLabel* Label1;
  // clang-format on
  TEdit* edChannel;
  TUpDown* udChannel;
  TLabel* Label2;
  TEdit* edDeviceID;
  TButton* btGo;
  TButton* btCancel;
  void __fastcall FormCreate(TObject* Sender);
  void __fastcall edChannelChange(TObject* Sender);
  void __fastcall btGoClick(TObject* Sender);
  void __fastcall btCancelClick(TObject* Sender);

 public:
  __fastcall TForm1(TComponent* Owner);

  uint16_t DeviceIDOf(char ch);

 private:
  // Shows the identifier of the channel field's character; nothing while it is empty.
  void ShowDeviceID();
  void Complain(const AnsiString& text);

  AnsiString SourcePath;  // the master beside the program
};

extern TForm1* Form1;

#endif
