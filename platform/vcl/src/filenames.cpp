// File names in the Windows form, and the host paths behind them.
#include <windows.h>

#include <filesystem>

#include "SysUtils.hpp"
#include "hostpath.h"
#include "pc/host_files.h"

namespace vcl {

std::string HostPath(const std::string& fileName) {
  return pc::FileInAnyCase(pc::SlashedPath(fileName));
}

std::string FullPath(const std::string& fileName) {
  std::error_code ec;
  // With the error_code form, failure throws nothing; the name then comes back as given.
  std::filesystem::path full = std::filesystem::absolute(HostPath(fileName), ec);
  return ec ? fileName : full.string();
}

}  // namespace vcl

namespace {

size_t NameStart(const AnsiString& fileName) {
  // The folder part ends at the last backslash, slash or colon, so "C:a.txt" splits after the
  // colon.
  const size_t last = fileName.find_last_of("\\/:");
  return last == std::string::npos ? 0 : last + 1;
}

}  // namespace

AnsiString ExtractFilePath(const AnsiString& fileName) {
  return fileName.substr(0, NameStart(fileName));
}

AnsiString ExtractFileName(const AnsiString& fileName) {
  return fileName.substr(NameStart(fileName));
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
  const size_t dot = fileName.find_last_of('.');
  // A dot inside the folder part does not count, so "dir.v1\name" with ".txt" becomes
  // "dir.v1\name.txt".
  const size_t stem = dot == std::string::npos || dot < NameStart(fileName) ? fileName.size() : dot;
  return fileName.substr(0, stem) + extension;
}

bool FileExists(const AnsiString& fileName) {
  const DWORD attributes = GetFileAttributesA(fileName.c_str());
  // Both a missing name and a folder give false.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
