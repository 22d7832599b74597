/* The header must serve programs written in C, too. */
#include <windows.h>

DWORD SystemFolderLengthFromC(void) {
  char path[MAX_PATH];
  OSVERSIONINFOA info;
  ZeroMemory(&info, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 0;
  return GetSystemDirectoryA(path, MAX_PATH);
}
