// The system's texts of its error codes, as FormatMessage gives them.
#include <windows.h>

#include <cstring>

#include "win32/last_error.h"

namespace {

// One error code and its message text, without the line end that FormatMessageA adds.
struct Text {
  DWORD code;
  const char* text;
};

// The codes the calls of this library give.
constexpr Text kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_NEGATIVE_SEEK,
     "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_INVALID_THREAD_ID, "The thread identifier is invalid."},
};

}  // namespace

extern "C" DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD,
                                       LPSTR lpBuffer, DWORD nSize, va_list*) {
  // Only FORMAT_MESSAGE_FROM_SYSTEM is served, optionally with IGNORE_INSERTS. Any other flag,
  // such as FORMAT_MESSAGE_ALLOCATE_BUFFER, or a null buffer fails with ERROR_INVALID_PARAMETER.
  // The source, language and argument parameters are ignored.
  if ((dwFlags & ~FORMAT_MESSAGE_IGNORE_INSERTS) != FORMAT_MESSAGE_FROM_SYSTEM || !lpBuffer)
    return win32::detail::Fail(ERROR_INVALID_PARAMETER);
  for (const Text& entry : kTexts) {
    if (entry.code != dwMessageId) continue;
    // Counts the text plus CR LF but not the terminator; this count is also the return value.
    const size_t length = std::strlen(entry.text) + 2;  // CR LF
    // nSize must also leave room for the NUL. For "Access is denied." (17 characters), length is
    // 19, so nSize must be at least 20.
    if (nSize <= length) return win32::detail::Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpBuffer, entry.text, length - 2);
    // Copies three bytes so that the NUL after CR LF ends the string.
    std::memcpy(lpBuffer + length - 2, "\r\n", 3);
    return static_cast<DWORD>(length);
  }
  // A code not in the table fails with ERROR_MR_MID_NOT_FOUND and leaves the buffer unwritten.
  return win32::detail::Fail(ERROR_MR_MID_NOT_FOUND);
}
