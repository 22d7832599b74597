// The firmware image file, handed out one byte at a time with a look-ahead of one byte, so
// that the download can ask whether the file is at its end before it reads on. The file is
// read in large pieces: an image takes a read or two, not one per byte.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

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
  std::vector<uint8_t> piece_;  // what the last read brought
  size_t next_ = 0;             // in piece_, the byte after the look-ahead
  uint8_t ahead_ = 0;
  bool ahead_valid_ = false;
};

}  // namespace vornak
