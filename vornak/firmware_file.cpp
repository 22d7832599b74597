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
  DWORD got = 0;
  if (!ReadFile(handle_, &ahead_, 1, &got, nullptr)) {
    ahead_valid_ = false;
    return false;
  }
  ahead_valid_ = got == 1;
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
