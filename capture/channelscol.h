// The channel table of the tuner dialog: the OIRT and the CCIR plan read side by side
// from channels.dta, one plan selected, one channel of it current. Frequencies in MHz.
#ifndef CAPTURE_CHANNELSCOL_H
#define CAPTURE_CHANNELSCOL_H

#include <Classes.hpp>
#include <System.hpp>

#include <memory>

#include "collect.h"

// Reads the field that follows the reading position Pos (1-based) of Line and leaves
// Pos on the separator that closed it, or on the line's last character when the field
// ran to the end. Fields are separated by '-' or '|'; blanks are dropped; '.' and ','
// become the locale's decimal separator. A '+' under Pos ends the line: every further
// field reads empty.
void NextField(const AnsiString& Line, int& Pos, AnsiString& Field);

// The value of a field, or -1 when it is not a number (the file has no negative ones).
Extended FieldToFloat(const AnsiString& Text);

// One channel of one plan.
class TChannelItem : public TObject {
 public:
  // Builds the record that follows position Pos of Line (1 or less: the one right after
  // the band name) and leaves Pos where its last field stopped.
  TChannelItem(const AnsiString& Line, int& Pos);

  // Both names given and all four numbers above 0.
  bool IsValid() const;

  AnsiString FBand;
  AnsiString FChannel;
  Extended FLowLimit = -1;   // lower channel limit
  Extended FHighLimit = -1;  // upper channel limit
  Extended FFrequency = -1;  // where the tuner is set for this channel
  Extended FFourth = -1;     // the sound carrier; only checked for being positive
};

class TMyStringList : public TStringList {
 public:
  // Exact, case-sensitive search from the first string on. Index is the position found,
  // -1 when there is none.
  bool FindString(const AnsiString& S, int& Index);
};

class TChannels : public TObject {
 public:
  // Reads both plans from the file at FileName (full path). A file that cannot be read
  // raises EFOpenError "Cannot open file <FileName>". The CCIR plan is selected.
  explicit TChannels(const AnsiString& FileName);
  ~TChannels() override;

  // Number of channels in the selected plan.
  int Count() const;
  void SetOirt(bool Value);
  void SetIndex(int Value);
  // Brings FIndex into 0 .. Count - 1; with an empty plan it ends at -1 (no channel).
  void ClampIndex();

  // The current channel's data; an empty text or 0 when the plan has no current channel.
  AnsiString GetBand() const;
  AnsiString GetChannel() const;
  Extended Frequency() const;
  Extended LowLimit() const;
  Extended HighLimit() const;

  // Distinct band (channel) names of the selected plan in order of first appearance.
  // The caller owns the list. Leaves the plan's last channel current.
  TMyStringList* BandList();
  TMyStringList* ChannelList();

  // Makes the channel whose tuning frequency is nearest to X current; a tie goes to the
  // lower one.
  void SelectNearest(Extended X);
  // Make the first channel of band (named) Name current, the last one when none matches.
  void SelectBand(const AnsiString& Name);
  void SelectChannel(const AnsiString& Name);

  // The fields in their original order. Each collection owns its channels; the tuner
  // dialog reads FOirt and FIndex directly.
 private:
  std::unique_ptr<TCollection> FOirtList;  // the first record of every line
  std::unique_ptr<TCollection> FCcirList;  // the second record of every line

 public:
  bool FOirt = false;  // the OIRT plan is selected
  int FIndex = 0;      // the current channel of the selected plan

 private:
  TCollection* FList;  // the selected plan

  TChannelItem* Item(int index) const;
  TChannelItem* Current() const;
  TMyStringList* NameList(AnsiString TChannelItem::*name);
  void SelectName(AnsiString TChannelItem::*name, const AnsiString& Name);
};

#endif
