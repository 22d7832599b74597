// The registry of the emulated machine, read from a REGEDIT4 file:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\tele]
//   "ImagePath"="system32\\drivers\\tele.sys"
//   "Start"=dword:00000002
//   @="default value"
//   "Blob"=hex:01,02,03   (a trailing backslash continues a hex list on the next line)
//
// Key paths and value names compare without regard to case, as in Windows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pc {

enum RegType : uint32_t {
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
};

struct RegValue {
  std::string name;  // empty for the default value (@)
  RegType type = kRegSz;
  std::string text;           // REG_SZ, REG_EXPAND_SZ
  uint32_t dword = 0;         // REG_DWORD
  std::vector<uint8_t> data;  // REG_BINARY and other hex(n) values, raw
  int line = 0;
};

struct RegKey {
  std::string path;  // as written, e.g. HKEY_LOCAL_MACHINE\System\...\tele
  std::vector<RegValue> values;
  int line = 0;

  const RegValue* Find(const std::string& name) const;
};

class Registry {
 public:
  // Throws ConfigError "FILE:LINE: problem" for anything it does not understand.
  static Registry Load(const std::string& path);
  static Registry Parse(const std::string& path, const std::string& text);

  // Full path with root, e.g. "HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\tele";
  // nullptr when absent.
  const RegKey* Find(const std::string& path) const;
  const std::map<std::string, RegKey>& keys() const { return keys_; }  // by lower-case path

 private:
  std::map<std::string, RegKey> keys_;
};

}  // namespace pc
