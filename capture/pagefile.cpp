#include "pagefile.h"

#include <windows.h>

#include <Classes.hpp>
#include <SysUtils.hpp>

AnsiString PendingFileName(const AnsiString& fileName) {
  return ExtractFilePath(fileName) + "~" + ExtractFileName(fileName);
}

void ReplacePageFile(const AnsiString& fileName, const AnsiString& text) {
  const AnsiString pending = PendingFileName(fileName);
  try {
    {
      TFileStream stream(pending, fmCreate);
      stream.WriteBuffer(text.data(), static_cast<int>(text.size()));
    }
    if (!MoveFileExA(pending.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING))
      throw Exception("Cannot replace " + fileName);
  } catch (...) {
    // A stream that could not be created left nothing; one that failed on the way did.
    DeleteFileA(pending.c_str());
    throw;
  }
}

bool PageFileHolds(const AnsiString& fileName, const AnsiString& text) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    // One byte more than the text: a longer file reads more.
    AnsiString held(text.size() + 1, '\0');
    int got = 0;
    while (got < static_cast<int>(held.size())) {
      const int n = stream.Read(held.data() + got, static_cast<int>(held.size()) - got);
      if (n <= 0) break;
      got += n;
    }
    return got == static_cast<int>(text.size()) && held.compare(0, text.size(), text) == 0;
  } catch (...) {
    return false;
  }
}

PageFileDeletion DeletePageFile(const AnsiString& fileName) {
  if (DeleteFileA(fileName.c_str())) return PageFileDeletion::Deleted;
  return GetLastError() == ERROR_FILE_NOT_FOUND ? PageFileDeletion::Gone : PageFileDeletion::Failed;
}
