/*
 * Reads the image in pieces of up to 64 KB and keeps one byte ahead: Open fills the look-ahead,
 * each ReadByte hands it out and fetches the next, and AtEnd turns true once the piece is used up
 * and the next read brings nothing.
 */
#include "firmware_file.h"

namespace vornak {

FirmwareFile::~FirmwareFile() {
  Close();
}

bool FirmwareFile::Open(const std::string& path) {
  handle_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle_ != INVALID_HANDLE_VALUE && Fetch();
}

bool FirmwareFile::Fetch() {
  if (next_ == piece_.size()) {
    // An image is a few kilobytes: one read brings it whole, the next finds the end.
    constexpr DWORD kPieceBytes = 64 * 1024;
    piece_.resize(kPieceBytes);
    DWORD got = 0;
    if (!ReadFile(handle_, piece_.data(), kPieceBytes, &got, nullptr)) {
      piece_.clear();
      next_ = 0;
      ahead_valid_ = false;
      return false;
    }
    piece_.resize(got);
    next_ = 0;
  }
  // A read that returns 0 bytes leaves piece_ empty, so the look-ahead turns invalid and the end
  // is reached, yet Fetch still reports success.
  ahead_valid_ = next_ < piece_.size();
  if (ahead_valid_) ahead_ = piece_[next_++];
  return true;
}

bool FirmwareFile::ReadByte(uint8_t* byte) {
  if (!ahead_valid_) return false;
  *byte = ahead_;
  return Fetch();
}

bool FirmwareFile::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return true;
  const bool closed = CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  ahead_valid_ = false;
  return closed;
}

}  // namespace vornak
