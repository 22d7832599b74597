#include "clonefiles.h"

#include <windows.h>

#include <Classes.hpp>
#include <SysUtils.hpp>

bool ReadWholeFile(const AnsiString& path, std::string& bytes) {
  try {
    TFileStream in(path, fmOpenRead | fmShareDenyWrite);
    bytes.resize(in.Size);
    in.ReadBuffer(bytes.data(), int(bytes.size()));
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

bool WriteFileReplacing(const AnsiString& path, const std::string& bytes) {
  const AnsiString temp = ChangeFileExt(path, ".tmp");
  try {
    TFileStream out(temp, fmCreate);
    out.WriteBuffer(bytes.data(), int(bytes.size()));
  } catch (const EStreamError&) {
    DeleteFileA(temp.c_str());
    return false;
  }
  // The 95 family cannot rename over a file: the old copy goes first. Between the two
  // steps there is no file of that name, never a half-written one.
  const bool cleared = DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
  if (!cleared || !MoveFileA(temp.c_str(), path.c_str())) {
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}
