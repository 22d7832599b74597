// String lists and reading them from text files.
#include "Classes.hpp"
#include "hostpath.h"
#include "pc/host_files.h"

int TStrings::IndexOf(const AnsiString& s) {
  // Compares with CompareText and returns the first match.
  for (int i = 0; i < GetCount(); ++i)
    if (CompareText(Get(i), s) == 0) return i;
  return -1;
}

void TStrings::SetText(const AnsiString& text) {
  Clear();
  size_t i = 0;
  // Anything from the first NUL byte on is ignored.
  const size_t end = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
  while (i < end) {
    size_t stop = i;
    while (stop < end && text[stop] != '\r' && text[stop] != '\n') ++stop;
    Add(text.substr(i, stop - i));
    i = stop;
    // CR, LF or CRLF each end one line: "a\r\n\r\nb" gives "a", "" and "b", and a final line end
    // adds no empty line.
    if (i < end && text[i] == '\r') ++i;
    if (i < end && text[i] == '\n') ++i;
  }
}

void TStrings::LoadFromFile(const AnsiString& fileName) {
  // A FIFO, a device, a folder or a huge file would block the read or feed it without end.
  if (const std::string problem = pc::NotAFile(vcl::HostPath(fileName), pc::kTextFileLimit);
      !problem.empty())
    throw EFOpenError("Cannot open file " + vcl::FullPath(fileName) + ": " + problem);
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  // Size is taken once; ReadBuffer throws if fewer bytes can be read.
  AnsiString text(stream.Size, '\0');
  stream.ReadBuffer(text.data(), static_cast<int>(text.size()));
  SetText(text);
}

AnsiString TStrings::GetText() {
  AnsiString text;
  // Every line ends with CRLF, the last one too; an empty list gives empty text.
  for (int i = 0; i < GetCount(); ++i) text += Get(i) + "\r\n";
  return text;
}

void TStrings::SaveToFile(const AnsiString& fileName) {
  const AnsiString text = GetText();
  // fmCreate empties any existing file before the text is written.
  TFileStream stream(fileName, fmCreate);
  stream.WriteBuffer(text.data(), static_cast<int>(text.size()));
}

void TStringList::CheckIndex(int index, int limit) const {
  // The limit is inclusive: Get and Delete pass count-1, while Insert passes count so that
  // appending at the end is allowed.
  if (index < 0 || index > limit)
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

AnsiString& TStringList::Get(int index) {
  CheckIndex(index, GetCount() - 1);
  return items_[index];
}

int TStringList::Add(const AnsiString& s) {
  items_.push_back(s);
  return GetCount() - 1;
}

void TStringList::Insert(int index, const AnsiString& s) {
  CheckIndex(index, GetCount());
  items_.insert(items_.begin() + index, s);
}

void TStringList::Delete(int index) {
  CheckIndex(index, GetCount() - 1);
  items_.erase(items_.begin() + index);
}
