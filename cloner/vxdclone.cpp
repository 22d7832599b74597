#include "vxdclone.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kMasterId = 0x7FEE;  // the master carries the identifier of channel 0
constexpr std::string_view kMasterName = "VORNAKM";
constexpr std::string_view kMasterIdBytes = "\xEE\x7F";  // kMasterId, little-endian
constexpr int kNameCopies = 6;
constexpr int kIdCopies = 2;

}  // namespace

uint16_t DeviceIDOf(char ch) {
  return uint16_t(kMasterId + (uint8_t(ch) - '0'));
}

int FindPattern(std::string_view pattern, int start, int size, const char* data) {
  const int last = size - int(pattern.size());
  for (int p = std::max(start, 0); p <= last; ++p)
    if (std::memcmp(data + p, pattern.data(), pattern.size()) == 0) return p;
  return -1;
}

// Each search starts one byte after the previous hit, so the first one never looks at
// byte 0 and the copies are patched in file order.
ClonePatch PatchImage(std::string& image, char ch) {
  const int size = int(image.size());
  int a = 0;
  for (int i = 0; i < kNameCopies; ++i) {
    a = FindPattern(kMasterName, a + 1, size, image.data());
    if (a == -1) return ClonePatch::BadFile;
    image[a + kMasterName.size() - 1] = ch;
  }

  const uint16_t id = DeviceIDOf(ch);
  int b = 0;
  for (int i = 0; i < kIdCopies; ++i) {
    b = FindPattern(kMasterIdBytes, b + 1, size, image.data());
    if (b <= 0) return ClonePatch::IdNotFound;
    image[b] = char(id & 0xFF);
    image[b + 1] = char(id >> 8);
  }
  // A third copy means the pair also stands for something else: patching two of three
  // would break the device.
  if (FindPattern(kMasterIdBytes, b + 1, size, image.data()) != -1) return ClonePatch::IdNotFound;
  return ClonePatch::Patched;
}

bool FitsFileName(std::string_view text) {
  // A byte beyond ASCII would go raw into the name, which is then no text the host's file
  // names are written in; "." would end the name where the extension starts.
  return std::none_of(text.begin(), text.end(), [](char c) {
    return uint8_t(c) < 0x20 || uint8_t(c) >= 0x7F || std::strchr("\\/:*?\"<>|.", c) != nullptr;
  });
}
