// The firmware image file, read one byte at a time with a look-ahead of one byte, so that
// the download can ask whether the file is at its end before it reads on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vornak {

class FirmwareFile {
 public:
  FirmwareFile() = default;
  FirmwareFile(const FirmwareFile&) = delete;
  FirmwareFile& operator=(const FirmwareFile&) = delete;
  ~FirmwareFile();

  // False when the file cannot be opened or its first read fails.
  bool Open(const std::string& path);
  bool AtEnd() const { return !ahead_valid_; }
  // False on a read past the end or a failed read.
  bool ReadByte(uint8_t* byte);
  // False when closing fails.
  bool Close();

 private:
  bool Fetch();  // fills the look-ahead; false when the read itself fails

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  uint8_t ahead_ = 0;
  bool ahead_valid_ = false;
};

}  // namespace vornak
