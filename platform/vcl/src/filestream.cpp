// Streams, and files on disk as streams.
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Classes.hpp"
#include "hostpath.h"
#include "pc/host_files.h"

int TStream::GetSize() {
  const int position = Seek(0, soFromCurrent);
  const int size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

TFileStream::TFileStream(const AnsiString& fileName, unsigned short mode) {
  if (mode == fmCreate) {
    // A folder of that name refuses to be opened for writing.
    const std::string path = vcl::HostPath(fileName);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw EFCreateError("Cannot create file " + vcl::FullHostPath(path, fileName));
    return;
  }
  int flags = O_CLOEXEC;
  switch (mode & 0x000F) {
    case fmOpenWrite:
      flags |= O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
  }
  // A FIFO would block the open, and a device feed the reader without end.
  struct stat kind;
  if (const std::string host = vcl::HostPath(fileName);
      ::stat(host.c_str(), &kind) == 0 && !S_ISREG(kind.st_mode) && !S_ISDIR(kind.st_mode))
    throw EFOpenError("Cannot open file " + vcl::FullPath(fileName) + ": " +
                      pc::NotAFile(host, UINT64_MAX));
  // The name as given is nearly always right; another case is looked for only when it is
  // not there.
  fd_ = ::open(pc::SlashedPath(fileName).c_str(), flags);
  if (fd_ < 0 && (errno == ENOENT || errno == ENOTDIR))
    fd_ = ::open(vcl::HostPath(fileName).c_str(), flags);
  struct stat info;
  if (fd_ >= 0 && (flags & O_ACCMODE) == O_RDONLY && ::fstat(fd_, &info) == 0 &&
      S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) throw EFOpenError("Cannot open file " + vcl::FullPath(fileName));
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int TFileStream::Read(void* buffer, int count) {
  int done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<int>(got);
  }
  return done;
}

int TFileStream::Write(const void* buffer, int count) {
  int done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<int>(put);
  }
  return done;
}

int TFileStream::Seek(int offset, unsigned short origin) {
  const int whence = origin == soFromEnd ? SEEK_END : origin == soFromCurrent ? SEEK_CUR : SEEK_SET;
  // A place beyond what an int holds shows as the largest int, not wrapped round.
  const off_t place = ::lseek(fd_, offset, whence);
  return place > INT_MAX ? INT_MAX : static_cast<int>(place);
}

void TFileStream::SetSize(int size) {
  if (::ftruncate(fd_, size) != 0) throw EWriteError("Stream write error");
  if (Seek(0, soFromCurrent) > size) Seek(size, soFromBeginning);
}
