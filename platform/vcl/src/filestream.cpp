// Streams, and files on disk as streams.
#include <windows.h>

#include <climits>
#include <cstdint>

#include "Classes.hpp"
#include "hostpath.h"
#include "pc/host_files.h"

namespace {

DWORD AccessOf(unsigned short mode) {
  // The low four bits choose access; any value other than write or read-write opens for reading.
  switch (mode & 0x000F) {
    case fmOpenWrite:
      return GENERIC_WRITE;
    case fmOpenReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

// Compatibility and exclusive opens share nothing; each deny mode shares the rest.
DWORD SharingOf(unsigned short mode) {
  switch (mode & 0x00F0) {
    case fmShareDenyWrite:
      return FILE_SHARE_READ;
    case fmShareDenyRead:
      return FILE_SHARE_WRITE;
    case fmShareDenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:
      return 0;
  }
}

}  // namespace

int TStream::GetSize() {
  // The current place is saved and put back; the size is the place of the end.
  const int position = Seek(0, soFromCurrent);
  const int size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int count) {
  // A count of 0 never calls Read; any short read throws.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

TFileStream::TFileStream(const AnsiString& fileName, unsigned short mode) {
  // fmCreate is compared as a whole value; it empties an existing file and shares it with no one.
  if (mode == fmCreate) {
    handle_ = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
      throw EFCreateError("Cannot create file " + vcl::FullPath(fileName));
    return;
  }
  // A FIFO would block the open, and a device feed the reader without end: the message
  // says which it is. A folder just does not open.
  if (const std::string problem = pc::NotAFile(vcl::HostPath(fileName), UINT64_MAX);
      !problem.empty()) {
    // The attributes only choose whether the message names the problem.
    const DWORD attributes = GetFileAttributesA(fileName.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    throw EFOpenError("Cannot open file " + vcl::FullPath(fileName) +
                      (folder ? "" : ": " + problem));
  }
  // OPEN_EXISTING makes a missing file fail here.
  handle_ = CreateFileA(fileName.c_str(), AccessOf(mode), SharingOf(mode), nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE)
    throw EFOpenError("Cannot open file " + vcl::FullPath(fileName));
}

TFileStream::~TFileStream() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

int TFileStream::Read(void* buffer, int count) {
  int done = 0;
  // ReadFile may return less than asked, so it loops until the count is filled, the end is reached
  // (0 bytes) or a read fails; the bytes read so far are returned.
  while (done < count) {
    DWORD got = 0;
    if (!ReadFile(handle_, static_cast<char*>(buffer) + done, static_cast<DWORD>(count - done),
                  &got, nullptr) ||
        got == 0)
      break;
    done += static_cast<int>(got);
  }
  return done;
}

int TFileStream::Write(const void* buffer, int count) {
  if (count <= 0) return 0;
  DWORD put = 0;
  // The bytes actually written are returned; WriteBuffer turns a short count into EWriteError.
  WriteFile(handle_, buffer, static_cast<DWORD>(count), &put, nullptr);
  return static_cast<int>(put);
}

int TFileStream::Seek(int offset, unsigned short origin) {
  const DWORD method = origin == soFromEnd       ? FILE_END
                       : origin == soFromCurrent ? FILE_CURRENT
                                                 : FILE_BEGIN;
  // Sign-extends a negative offset into the high word: -10 gives high -1 and low 0xFFFFFFF6.
  LONG high = offset < 0 ? -1 : 0;
  const DWORD low = SetFilePointer(handle_, offset, &high, method);
  // INVALID_SET_FILE_POINTER may also be a real low half, so only a set last error marks failure.
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return -1;
  // A place beyond what an int holds shows as the largest int, not wrapped round.
  const uint64_t place = (uint64_t(uint32_t(high)) << 32) | low;
  return place > INT_MAX ? INT_MAX : static_cast<int>(place);
}

void TFileStream::SetSize(int size) {
  // The place stays, unless it now lies beyond the end.
  const int position = Seek(0, soFromCurrent);
  // Succeeds only when the seek lands exactly on size and the end of file is set there.
  const bool sized = Seek(size, soFromBeginning) == size && SetEndOfFile(handle_);
  // With position 100 and size 40 the place becomes 40; position 10 stays 10.
  Seek(sized && position > size ? size : position, soFromBeginning);
  if (!sized) throw EWriteError("Stream write error");
}
