#include "clonefiles.h"

#include <windows.h>

#include <Classes.hpp>
#include <SysUtils.hpp>

namespace {

constexpr int kLargestImage = 1 << 20;

// The 95 family has no MoveFileEx and cannot rename over a file: the old copy goes
// first. Between the two steps there is no file of that name, never a half-written one;
// a rename that fails then has lost the old copy.
bool ReplaceByDeleting(const AnsiString& temp, const AnsiString& path) {
  const bool cleared = DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
  return cleared && MoveFileA(temp.c_str(), path.c_str());
}

}  // namespace

bool ReadWholeFile(const AnsiString& path, std::string& bytes) {
  try {
    TFileStream in(path, fmOpenRead | fmShareDenyWrite);
    // A device image is some kilobytes: a huge file is no master.
    const int size = in.Size;
    if (size < 0 || size > kLargestImage) return false;
    bytes.resize(size_t(size));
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
  // In one step: a failed rename leaves the old copy in place.
  if (MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (GetLastError() == ERROR_CALL_NOT_IMPLEMENTED && ReplaceByDeleting(temp, path)) return true;
  DeleteFileA(temp.c_str());
  return false;
}
