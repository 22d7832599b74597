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

PageFileDeletion DeletePageFile(const AnsiString& fileName) {
  if (DeleteFileA(fileName.c_str())) return PageFileDeletion::Deleted;
  return GetLastError() == ERROR_FILE_NOT_FOUND ? PageFileDeletion::Gone : PageFileDeletion::Failed;
}
