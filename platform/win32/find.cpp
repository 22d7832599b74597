// Listing a folder: the files whose names match a pattern, one after another.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pc/host_files.h"
#include "pc/machine.h"
#include "win32/last_error.h"
#include "win32/process.h"

namespace {

using win32::detail::Fail;
using win32::detail::Found;
using win32::detail::Searches;

// The process's table of open searches, which all three find calls share; its mutex guards the
// counter of handle numbers and the map of what each search has left to give.
Searches& State() {
  return win32::detail::TheProcess().searches;
}

// '*' stands for any run of characters, '?' for one; letters match in any case.
bool Matches(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  // A star first tries to match nothing, then takes one more character of the name and tries
  // again. For example, "*.TXT" reaches "a.txt" by taking the "a"; "?" then needs exactly one
  // character.
  if (*pattern == '*') return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
  if (*name == '\0') return false;
  if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                             std::tolower(static_cast<unsigned char>(*name)))
    return false;
  return Matches(pattern + 1, name + 1);
}

// The struct is zeroed, so its times and alternate name stay zero. A size of 0x140000000 splits
// into a high word of 1 and a low word of 0x40000000. A name that does not fit is cut to the
// buffer, ending in a terminator.
void Fill(const Found& found, LPWIN32_FIND_DATAA data) {
  *data = WIN32_FIND_DATAA{};
  data->dwFileAttributes = found.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  data->nFileSizeLow = static_cast<DWORD>(found.size);
  data->nFileSizeHigh = static_cast<DWORD>(found.size >> 32);
  std::snprintf(data->cFileName, sizeof data->cFileName, "%s", found.name.c_str());
}

}  // namespace

extern "C" {

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !*lpFileName || !lpFindFileData) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = pc::SlashedPath(lpFileName);
  const size_t slash = path.rfind('/');
  // Without a slash the pattern is searched in the current folder; otherwise the folder part keeps
  // its trailing slash and is looked up in any case.
  const std::string folder =
      slash == std::string::npos ? "." : pc::FileInAnyCase(path.substr(0, slash + 1));
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  // "*.*" becomes "*", so names without a dot are listed too.
  if (pattern == "*.*") pattern = "*";
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    Fail(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<Found> found;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!Matches(pattern.c_str(), name.c_str())) continue;
    std::error_code ignored;
    // A failed type check counts the entry as a file.
    const bool folderEntry = entry.is_directory(ignored);
    found.push_back({name, folderEntry, folderEntry ? 0 : entry.file_size(ignored)});
  }
  if (found.empty()) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The first match goes to the caller at once. The rest are stored reversed, so FindNextFileA
  // pops them from the back in the order they were listed.
  Fill(found.front(), lpFindFileData);
  found.erase(found.begin());
  Searches& searches = State();
  std::lock_guard<std::mutex> lock(searches.mu);
  const uintptr_t handle = searches.next++;
  searches.open[handle] = {found.rbegin(), found.rend()};
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  Searches& searches = State();
  std::lock_guard<std::mutex> lock(searches.mu);
  auto it = searches.open.find(reinterpret_cast<uintptr_t>(hFindFile));
  if (it == searches.open.end()) return Fail(ERROR_INVALID_HANDLE);
  if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
  // An exhausted search stays in the table until FindClose removes it.
  if (it->second.empty()) return Fail(ERROR_NO_MORE_FILES);
  Fill(it->second.back(), lpFindFileData);
  it->second.pop_back();
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  Searches& searches = State();
  std::lock_guard<std::mutex> lock(searches.mu);
  // A handle already closed, or never opened, erases nothing and fails.
  if (searches.open.erase(reinterpret_cast<uintptr_t>(hFindFile)) == 0)
    return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

}  // extern "C"
