#include "pagefile.h"

#include <cctype>

#include <Classes.hpp>
#include <SysUtils.hpp>

namespace {

const char* const kPendingEnd = ".tmp";

// Raises the error of the system call that failed last, naming the file.
[[noreturn]] void FailWriting(const AnsiString& fileName, DWORD error) {
  throw Exception("Cannot write " + fileName + ": " + SystemErrorText(error));
}

// Writes the whole text to a new file of that name; the system's error when it cannot.
DWORD WriteWhole(const AnsiString& fileName, const AnsiString& text) {
  HANDLE file = CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  const DWORD size = static_cast<DWORD>(text.size());
  const BOOL ok = WriteFile(file, text.data(), size, &written, nullptr);
  DWORD error = !ok ? GetLastError() : written != size ? ERROR_DISK_FULL : ERROR_SUCCESS;
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  return error;
}

// The 95 family has no call that renames over a file: the old file goes first.
bool ReplaceByDeleting(const AnsiString& pending, const AnsiString& fileName) {
  const bool cleared = DeleteFileA(fileName.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
  return cleared && MoveFileA(pending.c_str(), fileName.c_str());
}

bool IsHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether `name` is a pending file name of this prefix: "~", the prefix, ".", three
// hexadecimal digits, ".tmp", in any case.
bool IsPendingNameOf(const AnsiString& name, const AnsiString& prefix) {
  const AnsiString start = "~" + prefix + ".";
  const size_t length = start.size() + 3 + std::char_traits<char>::length(kPendingEnd);
  if (name.size() != length) return false;
  if (CompareText(name.substr(0, start.size()), start) != 0) return false;
  for (size_t i = start.size(); i < start.size() + 3; ++i)
    if (!IsHexDigit(name[i])) return false;
  return CompareText(name.substr(start.size() + 3), kPendingEnd) == 0;
}

}  // namespace

AnsiString PendingFileName(const AnsiString& fileName) {
  return ExtractFilePath(fileName) + "~" + ExtractFileName(fileName) + kPendingEnd;
}

void ReplacePageFile(const AnsiString& fileName, const AnsiString& text) {
  const AnsiString pending = PendingFileName(fileName);
  DWORD error = WriteWhole(pending, text);
  if (error == ERROR_SUCCESS) {
    if (MoveFileExA(pending.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    error = GetLastError();
    if (error == ERROR_CALL_NOT_IMPLEMENTED) {
      if (ReplaceByDeleting(pending, fileName)) return;
      error = GetLastError();
    }
  }
  // A file that could not be created left nothing; one that failed on the way did.
  DeleteFileA(pending.c_str());
  FailWriting(fileName, error);
}

bool PageFileHolds(const AnsiString& fileName, const AnsiString& text) {
  AnsiString held;
  // One byte more than the text: a longer file reads more.
  return ReadPageFile(fileName, text.size() + 1, held) && held == text;
}

bool ReadPageFile(const AnsiString& fileName, size_t most, AnsiString& held) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    held.assign(most, '\0');
    size_t got = 0;
    while (got < most) {
      const int n = stream.Read(held.data() + got, static_cast<int>(most - got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    held.resize(got);
    return true;
  } catch (...) {
    return false;
  }
}

PageFileDeletion DeletePageFile(const AnsiString& fileName) {
  if (DeleteFileA(fileName.c_str())) return PageFileDeletion::Deleted;
  return GetLastError() == ERROR_FILE_NOT_FOUND ? PageFileDeletion::Gone : PageFileDeletion::Failed;
}

int RemoveLeftoverPendingFiles(const AnsiString& folder, const AnsiString& prefix) {
  WIN32_FIND_DATAA found;
  const AnsiString pattern = folder + "~" + prefix + ".*" + kPendingEnd;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int removed = 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!IsPendingNameOf(found.cFileName, prefix)) continue;
    if (DeleteFileA((folder + found.cFileName).c_str())) ++removed;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return removed;
}

AnsiString SystemErrorText(DWORD error) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
  if (length == 0) return "Error " + IntToStr(static_cast<int>(error)) + ".";
  return AnsiString(text, length);
}
