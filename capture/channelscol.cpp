// The channel table: reading channels.dta and moving through the selected plan.
#include "channelscol.h"

#include <SysUtils.hpp>

namespace {

bool IsSeparator(char c) {
  return c == '-' || c == '|';
}

}  // namespace

// Pos moves onto each character as it is read, so a field closed by a separator leaves Pos on it
// and the next call skips it. Example: "I|1|48.5" from Pos 1 gives "I" at Pos 2, then "1" at Pos
// 4, then 48 and 5 joined by the locale's separator at Pos 8.
void NextField(const AnsiString& Line, int& Pos, AnsiString& Field) {
  Field.clear();
  const int length = static_cast<int>(Line.size());
  // Positions are 1-based; a position off the line reads as the end of the line.
  if (length == 0 || Pos < 1 || Pos > length) return;
  const char at = Line[Pos - 1];
  if (at == '+') return;  // a '+' stops the reading of the line
  const int start = IsSeparator(at) ? Pos + 1 : Pos;
  if (start > length) return;
  // Both '.' and ',' become the locale's separator, so FieldToFloat's TryStrToFloat reads either
  // spelling.
  const char decimal = DecimalSeparator;
  for (int i = start; i <= length; ++i) {
    Pos = i;
    const char c = Line[i - 1];
    if (IsSeparator(c)) break;
    if (c == '.' || c == ',')
      Field += decimal;
    else if (c != ' ')
      Field += c;
  }
}

// An empty or non-numeric field gives -1, which IsValid then rejects.
Extended FieldToFloat(const AnsiString& Text) {
  Extended value;
  return TryStrToFloat(Text, value) ? value : -1;
}

TChannelItem::TChannelItem(const AnsiString& Line, int& Pos) {
  int bandEnd = 1;
  NextField(Line, bandEnd, FBand);
  // Pos 1 or less starts the record right after the band name, which is always read from position
  // 1, so both records of a line share it.
  if (Pos <= 1) Pos = bandEnd;
  NextField(Line, Pos, FChannel);
  AnsiString field;
  // Without a name the lower limit is not read, so the record takes one field less.
  if (!FChannel.empty()) {
    NextField(Line, Pos, field);
    FLowLimit = FieldToFloat(field);
  }
  NextField(Line, Pos, field);
  FHighLimit = FieldToFloat(field);
  NextField(Line, Pos, field);
  FFrequency = FieldToFloat(field);
  NextField(Line, Pos, field);
  FFourth = FieldToFloat(field);
}

// Fields start at -1 or empty, so a record cut short by '+' fails here.
bool TChannelItem::IsValid() const {
  return !FBand.empty() && !FChannel.empty() && FLowLimit > 0 && FHighLimit > 0 && FFrequency > 0 &&
         FFourth > 0;
}

bool TMyStringList::FindString(const AnsiString& S, int& Index) {
  for (int i = 0; i < Count; ++i) {
    if (Strings[i] == S) {
      Index = i;
      return true;
    }
  }
  Index = -1;
  return false;
}

// FList is declared after both unique_ptrs, so FCcirList.get() is already set when it is
// initialised.
TChannels::TChannels(const AnsiString& FileName)
    : FOirtList(std::make_unique<TCollection>(50, 10)),
      FCcirList(std::make_unique<TCollection>(50, 10)),
      FList(FCcirList.get()) {
  const auto lines = std::make_unique<TStringList>();
  lines->LoadFromFile(FileName);
  const int count = lines->Count;
  AnsiString field;

  // Everything above the first line of band "I" is title and headings. The last line is
  // taken as the start when no earlier one qualifies.
  int i = 0;
  for (; i < count - 1; ++i) {
    int pos = 1;
    NextField(lines->Strings[i], pos, field);
    if (field == "I") break;
  }

  for (; i < count; ++i) {
    const AnsiString& line = lines->Strings[i];
    int pos = 1;
    NextField(line, pos, field);
    if (field.empty()) continue;  // blank lines and remarks
    // The OIRT record advances pos and the CCIR record reads on from there. A record passes to its
    // collection only once inserted; an invalid one is deleted by its unique_ptr when the
    // iteration ends.
    auto oirt = std::make_unique<TChannelItem>(line, pos);
    auto ccir = std::make_unique<TChannelItem>(line, pos);
    if (oirt->IsValid()) {
      FOirtList->Insert(oirt.get());
      oirt.release();
    }
    if (ccir->IsValid()) {
      FCcirList->Insert(ccir.get());
      ccir.release();
    }
  }
}

TChannels::~TChannels() = default;

int TChannels::Count() const {
  return FList->Count;
}

// The two plans can differ in length, so the index is clamped to the newly selected one.
void TChannels::SetOirt(bool Value) {
  FOirt = Value;
  FList = Value ? FOirtList.get() : FCcirList.get();
  ClampIndex();
}

void TChannels::SetIndex(int Value) {
  FIndex = Value;
  ClampIndex();
}

void TChannels::ClampIndex() {
  if (FIndex < 0) FIndex = 0;
  if (FIndex >= Count()) FIndex = Count() - 1;
}

TChannelItem* TChannels::Item(int index) const {
  return static_cast<TChannelItem*>(FList->ItemAt(index));
}

TChannelItem* TChannels::Current() const {
  return FIndex >= 0 && FIndex < Count() ? Item(FIndex) : nullptr;
}

AnsiString TChannels::GetBand() const {
  const TChannelItem* item = Current();
  return item ? item->FBand : AnsiString();
}

AnsiString TChannels::GetChannel() const {
  const TChannelItem* item = Current();
  return item ? item->FChannel : AnsiString();
}

Extended TChannels::Frequency() const {
  const TChannelItem* item = Current();
  return item ? item->FFrequency : 0;
}

Extended TChannels::LowLimit() const {
  const TChannelItem* item = Current();
  return item ? item->FLowLimit : 0;
}

Extended TChannels::HighLimit() const {
  const TChannelItem* item = Current();
  return item ? item->FHighLimit : 0;
}

// The member pointer selects FBand or FChannel; SetIndex moves the current channel through every
// entry, and only the first occurrence of each name is added.
TMyStringList* TChannels::NameList(AnsiString TChannelItem::*name) {
  auto list = std::make_unique<TMyStringList>();
  for (int k = 0; k < Count(); ++k) {
    SetIndex(k);
    const AnsiString& text = Current()->*name;
    int found;
    if (!list->FindString(text, found)) list->Add(text);
  }
  return list.release();
}

TMyStringList* TChannels::BandList() {
  return NameList(&TChannelItem::FBand);
}

TMyStringList* TChannels::ChannelList() {
  return NameList(&TChannelItem::FChannel);
}

// The scan stops at the first channel tuned above X, then compares it with the one before.
// Example, 49.75, 59.25, 77.25 and X 55: above 4.25, below 5.25, so 59.25 is kept. Past the last
// channel above is negative and the last stays current.
void TChannels::SelectNearest(Extended X) {
  const int count = Count();
  FIndex = 0;
  while (FIndex < count && X >= Item(FIndex)->FFrequency) ++FIndex;
  if (FIndex == count) FIndex = count - 1;
  if (FIndex < 0) return;  // an empty plan has no channel to select
  const Extended above = Item(FIndex)->FFrequency - X;
  if (FIndex > 0) {
    --FIndex;
    const Extended below = X - Item(FIndex)->FFrequency;
    if (below > above) ++FIndex;
  }
}

// FIndex follows the loop, so a failed search leaves the last channel current; an empty plan
// leaves FIndex untouched.
void TChannels::SelectName(AnsiString TChannelItem::*name, const AnsiString& Name) {
  for (int k = 0; k < Count(); ++k) {
    FIndex = k;
    if (Item(k)->*name == Name) return;
  }
}

void TChannels::SelectBand(const AnsiString& Name) {
  SelectName(&TChannelItem::FBand, Name);
}

void TChannels::SelectChannel(const AnsiString& Name) {
  SelectName(&TChannelItem::FChannel, Name);
}
