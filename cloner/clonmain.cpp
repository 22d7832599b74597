/*
 * The cloner's window, built in code rather than from a form file. On create it looks for the
 * master beside the program and ends the program if the master is missing. Each change to the
 * channel field refreshes the identifier shown. "Go !" checks the channel character against the
 * copy's file name, reads the master whole, patches it with that character and writes it as
 * vornak<channel>.vxd, replacing an earlier copy; each failure shows one message and writes
 * nothing.
 */
#include "clonmain.h"

#include <string>

#include <Graphics.hpp>
#include <SysUtils.hpp>

#include "clonefiles.h"
#include "vxdclone.h"

TForm1* Form1;

namespace {

// Looked for in the program's folder, and also compared with the copy's name so that no copy can
// overwrite the master.
const char kMasterFile[] = "vornakm.vxd";
// What the channel field takes: any one character that can stand in the copy's file name.
const char kChannelsTaken[] =
    "one character for the copy's name, a digit from 1 to 9 as a rule, or a letter or another "
    "ASCII character other than . \\ / : * ? \" < > |";

// A control of the form at its place; labels size themselves (no width given).
template <class T>
T* Place(TForm1* form, const char* name, int left, int top, int width = 0, int height = 0) {
  T* control = new T(form);
  control->Name = name;
  control->Parent = form;
  control->Left = left;
  control->Top = top;
  if (width > 0) control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

__fastcall TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  Name = "Form1";
  Caption = "VORNAK VXD Mirrand";
  BorderStyle = bsSingle;
  BorderIcons >> biMaximize;
  ClientWidth = 287;
  ClientHeight = 106;
  Font->Name = "MS Sans Serif";
  Font->Height = -11;  // 8 points
  OnCreate = Closure(this, &TForm1::FormCreate);

  Label1 = Place<TLabel>(this, "Label1", 16, 18);
  Label1->Caption = "Channel";
  edChannel = Place<TEdit>(this, "edChannel", 80, 16, 52, 21);
  // One character: only channel[0] is used for the identifier and the patch.
  edChannel->MaxLength = 1;
  udChannel = Place<TUpDown>(this, "udChannel", 132, 16, 17, 21);
  udChannel->Min = 1;
  udChannel->Max = 9;
  udChannel->Wrap = false;
  udChannel->Position = 2;
  udChannel->Associate = edChannel;  // shows the position: "2"

  Label2 = Place<TLabel>(this, "Label2", 16, 53);
  Label2->Caption = "Device ID";
  edDeviceID = Place<TEdit>(this, "edDeviceID", 80, 48, 65, 21);
  edDeviceID->ReadOnly = true;
  edDeviceID->Color = clBtnFace;

  btGo = Place<TButton>(this, "btGo", 192, 16, 75, 25);
  btGo->Caption = "Go !";
  btGo->OnClick = Closure(this, &TForm1::btGoClick);
  btCancel = Place<TButton>(this, "btCancel", 192, 48, 75, 25);
  btCancel->Caption = "Cancel";
  btCancel->OnClick = Closure(this, &TForm1::btCancelClick);

  // Set last, since ShowDeviceID writes edDeviceID, which must exist by the time the up-down or
  // typing changes the text.
  edChannel->OnChange = Closure(this, &TForm1::edChannelChange);
}

uint16_t TForm1::DeviceIDOf(char ch) {
  // The global qualifier calls the free function from vxdclone.h; without it the call would
  // recurse into this member.
  return ::DeviceIDOf(ch);
}

void TForm1::ShowDeviceID() {
  const AnsiString channel = edChannel->Text;
  // Eight hex digits, as in the initial "2", which shows 00007FF0.
  edDeviceID->Text = channel.empty() ? AnsiString() : IntToHex(DeviceIDOf(channel[0]), 8);
}

void TForm1::Complain(const AnsiString& text) {
  // The form's caption titles the box, so every message reads under "VORNAK VXD Mirrand".
  Application->MessageBox(text.c_str(), Caption.get().c_str(), MB_OK);
}

void __fastcall TForm1::FormCreate(TObject*) {
  SourcePath = ExtractFilePath(Application->ExeName) + kMasterFile;
  ShowDeviceID();
  if (!FileExists(SourcePath)) {
    Complain("vornakm.vxd not nound, check if it is in the same directory as MIRRAND.EXE");
    Application->Terminate();
  }
}

void __fastcall TForm1::edChannelChange(TObject*) {
  ShowDeviceID();
}

void __fastcall TForm1::btCancelClick(TObject*) {
  Close();
}

void __fastcall TForm1::btGoClick(TObject*) {
  const AnsiString channel = edChannel->Text;
  if (channel.empty()) {
    Complain("Type the channel of the copy first: " + AnsiString(kChannelsTaken));
    return;
  }
  // The channel becomes part of the copy's file name.
  if (!FitsFileName(channel)) {
    Complain("The channel can not be part of a file name: type " + AnsiString(kChannelsTaken));
    return;
  }
  // With channel "2" the copy is vornak2.vxd in the master's folder.
  const AnsiString target = ExtractFilePath(SourcePath) + "vornak" + channel + ".vxd";
  // On the 95 family file names ignore case: "M" would name the master itself.
  if (CompareText(ExtractFileName(target), kMasterFile) == 0) {
    Complain("Channel M is the master itself: type " + AnsiString(kChannelsTaken));
    return;
  }

  std::string image;
  if (!ReadWholeFile(SourcePath, image)) {
    Complain("Can not read " + SourcePath);
    return;
  }
  // PatchImage changes `image` in place; only Patched goes on to write it.
  switch (PatchImage(image, channel[0])) {
    case ClonePatch::BadFile:
      Complain("Bad File");
      return;
    case ClonePatch::IdNotFound:
      Complain("Can not clone this file, ID");
      return;
    case ClonePatch::Patched:
      break;
  }
  // On success nothing is shown and the window stays open for another copy.
  if (!WriteFileReplacing(target, image)) Complain("Can not write " + target);
}
