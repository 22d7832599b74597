#include "outputlock.h"

AnsiString OutputLockName(const AnsiString& outputDir, const AnsiString& prefix) {
  return outputDir + prefix + "-running.lock";
}

HANDLE LockOutput(const AnsiString& outputDir, const AnsiString& prefix, bool& taken) {
  // No sharing: while this handle is open no other program opens the file, and the system
  // closes it when the program ends in any way. The file goes with the handle, so that the
  // folder holds only page files after a normal end.
  HANDLE lock =
      CreateFileA(OutputLockName(outputDir, prefix).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  taken = lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
  return lock;
}
