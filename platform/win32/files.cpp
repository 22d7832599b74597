// Files and devices behind one table of handles. What the two families answer
// differently (families.md): MoveFileExA is not implemented on 95, which also refuses
// FILE_SHARE_DELETE and opens a VxD whatever the disposition.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/clock.h"
#include "pc/devices.h"
#include "pc/folder_listings.h"
#include "pc/host_files.h"
#include "pc/machine.h"
#include "pc/trace.h"
#include "win32/handles.h"
#include "win32/last_error.h"

namespace {

using win32::detail::Fail;
using win32::detail::Handles;
using win32::detail::OpenHandle;
using win32::detail::TransferTarget;

// Windows paths on the host: a backslash separates folders, and names match in any case.
std::string HostPath(const char* name) {
  return pc::FileInAnyCase(pc::SlashedPath(name));
}

// The Win32 error for a failed POSIX call on `path`.
DWORD ErrorFromErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      std::filesystem::path parent = std::filesystem::path(path).parent_path();
      std::error_code ignored;
      if (!parent.empty() && !std::filesystem::is_directory(parent, ignored))
        return ERROR_PATH_NOT_FOUND;
      return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EFBIG:  // over the process's file size limit: the disk is as good as full
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

HANDLE FailHandle(DWORD error) {
  Fail(error);
  return INVALID_HANDLE_VALUE;
}

bool Windows95() {
  return pc::Machine::Get().profile().windows() == pc::WindowsFamily::Win95;
}

HANDLE OpenDevice(const std::string& name, DWORD access) {
  uint32_t error = ERROR_FILE_NOT_FOUND;
  std::shared_ptr<pc::Device> device = pc::OpenDevice(name, access, &error);
  if (!device) return FailHandle(error);
  SetLastError(ERROR_SUCCESS);
  return Handles().Add({-1, std::move(device), nullptr, true, true, {}});
}

HANDLE OpenFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                DWORD flags_and_attributes) {
  const bool read = access & (GENERIC_READ | GENERIC_ALL);
  const bool write = access & (GENERIC_WRITE | GENERIC_ALL);
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!write) return FailHandle(ERROR_INVALID_PARAMETER);
      flags |= O_TRUNC;
      break;
    default:
      return FailHandle(ERROR_INVALID_PARAMETER);
  }
  // A file that may be created is first made anew, as a page file's pending file nearly
  // always is: what the open makes was not there before, so it needs no look first.
  int fd = -1;
  bool existed = false;
  if (flags & O_CREAT) {
    fd = ::open(path.c_str(), flags | O_EXCL, 0644);
    if (fd < 0 && errno != EEXIST) return FailHandle(ErrorFromErrno(errno, path));
  }
  const bool made = fd >= 0;
  if (fd < 0) {
    struct stat before;
    existed = ::stat(path.c_str(), &before) == 0;
    // A folder does not open as a file; a FIFO or a device of the host would block the
    // open or feed the program without end, and Windows has no such files. The user
    // learns which.
    if (existed && !S_ISREG(before.st_mode)) {
      std::fprintf(stderr, "kernel32: %s: %s\n", path.c_str(),
                   pc::NotAFile(path, UINT64_MAX).c_str());
      return FailHandle(ERROR_ACCESS_DENIED);
    }
    fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return FailHandle(ErrorFromErrno(errno, path));
  }
  // A file opened sharing nothing is held against every other such open, in this program
  // or another, until its handle closes (or the program ends). Opens that share are not
  // checked against it: no program of the suite opens a file that way where another holds
  // it.
  if (share == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return FailHandle(error == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrorFromErrno(error, path));
  }
  // A file deleted as its holder closed it, between this open and the lock, is no longer
  // the file of that name: open afresh. A file this open made had no holder before it: only
  // a deletion in between, or a file moved over it, would matter, and its count of names
  // tells either.
  struct stat held, named;
  if (share == 0 && ::fstat(fd, &held) == 0 &&
      (made ? held.st_nlink == 0
            : ::stat(path.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
                  named.st_dev != held.st_dev)) {
    ::close(fd);
    return OpenFile(path, access, share, disposition, flags_and_attributes);
  }
  // Creating over an existing file succeeds and says so.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  const bool goes = flags_and_attributes & FILE_FLAG_DELETE_ON_CLOSE;
  return Handles().Add({fd, nullptr, nullptr, read, write, goes ? path : std::string()});
}

// The checks every transfer begins with; ERROR_SUCCESS when it may go on.
// `*handle` is what the handle goes to, good until the thread's next transfer.
DWORD StartTransfer(HANDLE h, LPDWORD done, LPOVERLAPPED overlapped, TransferTarget& spare,
                    const TransferTarget** handle) {
  *handle = win32::detail::TransferTargetOf(h, spare);
  if (!*handle) return ERROR_INVALID_HANDLE;
  if (overlapped)
    pc::Unsupported("kernel32", "overlapped I/O", "transfers with an OVERLAPPED are not supported");
  if (overlapped || !done) return ERROR_INVALID_PARAMETER;
  *done = 0;
  return ERROR_SUCCESS;
}

BOOL Result(DWORD error) {
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// Puts the file `from` in the place of the file `to` in one step, as rename() does, then
// deletes the old file, which now has the name `from` had. A rename over a file has the
// host's file system write the new file to disk before it returns (its guard for programs
// that replace a file without syncing it), which cost more than all the rest of replacing
// a page file; Windows writes a moved file when it sees fit unless the move asks to write
// through. False, with nothing changed, where this does not apply: no file at `to`, a
// folder or a link on either side, one file under both names, or a file system that
// cannot exchange two names.
bool ExchangeAndDelete(const std::string& from, const std::string& to) {
  struct stat source, target;
  if (::lstat(to.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return false;
  if (::lstat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode)) return false;
  if (source.st_ino == target.st_ino && source.st_dev == target.st_dev) return false;
  // Two names of one folder, as a pending file and its page file are: the folder's listing
  // learns of the exchange from here rather than by a look at the folder.
  std::string folder, other, fromName, toName;
  const bool oneFolder = pc::FolderAndName(from, &folder, &fromName) &&
                         pc::FolderAndName(to, &other, &toName) && other == folder;
  if (oneFolder) pc::ExpectExchange(folder, fromName, toName);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0) {
    if (oneFolder) pc::ExpectExchange("", "", "");
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

// A rename of either family (MoveFileExA's flags); the caller has checked the family.
BOOL Move(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  // Copying across volumes and moving at the next reboot are not offered.
  if (dwFlags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Fail(ERROR_INVALID_PARAMETER);
  if (!lpExistingFileName || !*lpExistingFileName || !lpNewFileName || !*lpNewFileName)
    return Fail(ERROR_PATH_NOT_FOUND);
  pc::Machine::Get();
  // rename() swaps the name over in one step: a reader opens the old file or the new one.
  // Both files are nearly always named as they are: the exchange's own look at the file
  // replaced finds it under its name, and another case is looked for, and the failure
  // explained, only when that does not go through.
  const std::string named = pc::SlashedPath(lpExistingFileName);
  const std::string slashedTo = pc::SlashedPath(lpNewFileName);
  const bool exchange =
      (dwFlags & MOVEFILE_REPLACE_EXISTING) && !(dwFlags & MOVEFILE_WRITE_THROUGH);
  if (exchange && ExchangeAndDelete(named, slashedTo)) return TRUE;
  const std::string to = pc::FileInAnyCase(slashedTo);
  if (dwFlags & MOVEFILE_REPLACE_EXISTING) {
    if (exchange && to != slashedTo && ExchangeAndDelete(named, to)) return TRUE;
    if (::rename(named.c_str(), to.c_str()) == 0) return TRUE;
  }
  const std::string from = HostPath(lpExistingFileName);
  struct stat info;
  if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
    if (::stat(from.c_str(), &info) != 0) return Fail(ErrorFromErrno(errno, from));
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
      return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno, to));
    return TRUE;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return TRUE;
  const int error = errno;
  if (::stat(from.c_str(), &info) != 0) return Fail(ErrorFromErrno(errno, from));
  if (::stat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  return Fail(ErrorFromErrno(error, to));
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE /*hTemplateFile*/) {
  if (!lpFileName || !*lpFileName) return FailHandle(ERROR_PATH_NOT_FOUND);
  const bool win95 = Windows95();
  // Sharing the right to delete came with the NT family.
  if (win95 && (dwShareMode & FILE_SHARE_DELETE)) return FailHandle(ERROR_INVALID_PARAMETER);
  if (std::strncmp(lpFileName, "\\\\.\\", 4) == 0) {
    // The 95 family opens its virtual devices whatever the disposition (programs pass 0).
    if (dwCreationDisposition != OPEN_EXISTING && !win95)
      return FailHandle(ERROR_INVALID_PARAMETER);
    return OpenDevice(lpFileName + 4, dwDesiredAccess);
  }
  return OpenFile(HostPath(lpFileName), dwDesiredAccess, dwShareMode, dwCreationDisposition,
                  dwFlagsAndAttributes);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  TransferTarget spare;
  const TransferTarget* target;
  if (DWORD error = StartTransfer(hFile, lpNumberOfBytesRead, lpOverlapped, spare, &target))
    return Fail(error);
  const TransferTarget& handle = *target;
  if (handle.device) {
    DWORD error = handle.device->Read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead);
    pc::Poll();  // a driver read never waits: programs poll with it
    return Result(error);
  }
  if (!handle.can_read) return Fail(ERROR_ACCESS_DENIED);
  ssize_t got = ::read(handle.fd, lpBuffer, nNumberOfBytesToRead);
  if (got < 0) return Fail(ERROR_READ_FAULT);
  *lpNumberOfBytesRead = static_cast<DWORD>(got);
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  TransferTarget spare;
  const TransferTarget* target;
  if (DWORD error = StartTransfer(hFile, lpNumberOfBytesWritten, lpOverlapped, spare, &target))
    return Fail(error);
  const TransferTarget& handle = *target;
  if (handle.device)
    return Result(handle.device->Write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten));
  if (!handle.can_write) return Fail(ERROR_ACCESS_DENIED);
  const char* bytes = static_cast<const char*>(lpBuffer);
  DWORD written = 0;
  while (written < nNumberOfBytesToWrite) {
    ssize_t put = ::write(handle.fd, bytes + written, nNumberOfBytesToWrite - written);
    if (put < 0) {
      *lpNumberOfBytesWritten = written;
      return Fail(errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    }
    written += static_cast<DWORD>(put);
  }
  *lpNumberOfBytesWritten = written;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
  OpenHandle handle;
  if (!Handles().Get(hFile, &handle) || handle.fd < 0) {
    Fail(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without the high part the distance is a signed 32-bit one; with it, 64 bits.
  const int64_t distance =
      lpDistanceToMoveHigh
          ? static_cast<int64_t>((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) |
                                 uint32_t(lDistanceToMove))
          : lDistanceToMove;
  const int whence = dwMoveMethod == FILE_BEGIN     ? SEEK_SET
                     : dwMoveMethod == FILE_CURRENT ? SEEK_CUR
                     : dwMoveMethod == FILE_END     ? SEEK_END
                                                    : -1;
  if (whence < 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t place = ::lseek(handle.fd, distance, whence);
  if (place < 0) {
    Fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(uint64_t(place) >> 32);
  // A place the low part alone cannot say fails unless the caller takes the high part.
  if (!lpDistanceToMoveHigh && place > 0xFFFFFFFE) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(place);
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  OpenHandle handle;
  if (!Handles().Get(hFile, &handle) || handle.fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (!handle.can_write) return Fail(ERROR_ACCESS_DENIED);
  const off_t place = ::lseek(handle.fd, 0, SEEK_CUR);
  if (place < 0 || ::ftruncate(handle.fd, place) != 0)
    return Fail(errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  OpenHandle handle;
  struct stat info;
  if (!Handles().Get(hFile, &handle) || handle.fd < 0 || ::fstat(handle.fd, &info) != 0) {
    Fail(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
  TransferTarget spare;
  const TransferTarget* target;
  if (DWORD error = StartTransfer(hDevice, lpBytesReturned, lpOverlapped, spare, &target))
    return Fail(error);
  const TransferTarget& handle = *target;
  if (!handle.device) return Fail(ERROR_INVALID_FUNCTION);
  DWORD error = handle.device->Control(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer,
                                       nOutBufferSize, lpBytesReturned);
  pc::Poll();
  return Result(error);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  OpenHandle handle;
  if (!Handles().Remove(hObject, &handle)) return Fail(ERROR_INVALID_HANDLE);
  win32::detail::CloseOpenHandle(handle);
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (!lpFileName || !*lpFileName) return Fail(ERROR_PATH_NOT_FOUND);
  pc::Machine::Get();  // the machine is up, as for every other call
  std::string path = HostPath(lpFileName);
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (::unlink(path.c_str()) != 0) return Fail(ErrorFromErrno(errno, path));
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (!lpFileName || !*lpFileName) {
    Fail(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  pc::Machine::Get();
  const std::string path = HostPath(lpFileName);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    Fail(ErrorFromErrno(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // A FIFO or a device of the host is nothing a program here can open (CreateFileA).
  if (!S_ISREG(info.st_mode)) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_FILE_ATTRIBUTES;
  }
  return (info.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_ARCHIVE
                                  : FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  if (lpSecurityAttributes) return Fail(ERROR_NOT_SUPPORTED);
  if (!lpPathName || !*lpPathName) return Fail(ERROR_PATH_NOT_FOUND);
  pc::Machine::Get();
  const std::string path = HostPath(lpPathName);
  if (::mkdir(path.c_str(), 0777) == 0) return TRUE;
  return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno, path));
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  // MoveFileEx came with the NT family; the 95 family only has the entry point.
  if (Windows95()) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
  return Move(lpExistingFileName, lpNewFileName, dwFlags);
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  return Move(lpExistingFileName, lpNewFileName, 0);
}

}  // extern "C"
