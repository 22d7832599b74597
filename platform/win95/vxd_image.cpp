/*
 * MakeVxdImage writes device images in the record format of vxd_image.h: the header, then seven
 * records (module, descriptor, services and one per entry point). ReadVxdImage walks exactly the
 * header's record count. It takes a name from each module, descriptor and entry record and an
 * identifier from each descriptor and services record. It then requires six names and two
 * identifiers that all agree, a seven-character name with the expected prefix, and an identifier
 * that matches the name's last character.
 */
#include "win95/vxd_image.h"

#include <cctype>
#include <iterator>
#include <vector>

#include "vxd_requests.h"

namespace win95 {
namespace {

enum Kind : uint8_t { kModule = 1, kDescriptor = 2, kServices = 3, kEntry = 4 };

constexpr size_t kHeaderSize = 12;
constexpr size_t kNameField = 8;
constexpr const char* kEntryPoints[] = {"_Control", "_Init", "_Exit", "_Service"};
constexpr uint8_t kServed[] = {vxd::kGetIrqCount, vxd::kWriteCardByte, vxd::kReadCardByte,
                               vxd::kInUse,       vxd::kClaim,         vxd::kRelease,
                               vxd::kFetchPacket};
constexpr uint8_t kVersionMajor = 1, kVersionMinor = 0;

void PutU16(std::string& out, uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}

// Little-endian; the caller must ensure that at + 1 lies within in.
uint16_t GetU16(const std::string& in, size_t at) {
  return uint16_t(uint8_t(in[at]) | uint8_t(in[at + 1]) << 8);
}

void PutRecord(std::string& out, Kind kind, const std::string& payload) {
  out += char(kind);
  // The payload length is stored in a single byte.
  out += char(payload.size());
  out += payload;
}

std::string Padded(const std::string& name, char pad) {
  std::string field = name;
  // Longer names are cut to kNameField bytes, and shorter ones are filled with pad.
  field.resize(kNameField, pad);
  return field;
}

std::string Unpadded(std::string field, char pad) {
  while (!field.empty() && field.back() == pad) field.pop_back();
  return field;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
  return true;
}

std::nullopt_t Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return std::nullopt;
}

}  // namespace

uint16_t DeviceIdOf(char channel) {
  if (channel == 'M') return kMasterDeviceId;
  // A digit gives an offset from the master identifier: '3' yields 0x7FEE + 3 = 0x7FF1.
  return uint16_t(kMasterDeviceId + (uint8_t(channel) - '0'));
}

std::string MakeVxdImage(const std::string& name, uint16_t id) {
  std::string records;
  PutRecord(records, kModule, Padded(name, '\0'));
  std::string descriptor = Padded(name, ' ');
  PutU16(descriptor, id);
  descriptor += char(kVersionMajor);
  descriptor += char(kVersionMinor);
  PutRecord(records, kDescriptor, descriptor);
  std::string services;
  PutU16(services, id);
  services += char(sizeof kServed);
  services.append(reinterpret_cast<const char*>(kServed), sizeof kServed);
  PutRecord(records, kServices, services);
  // Each symbol ends in a NUL, which the reader requires, e.g. "VORNAKM_Init" followed by NUL.
  for (const char* entry : kEntryPoints) PutRecord(records, kEntry, name + entry + '\0');

  // sizeof - 1 leaves out the literal's terminating NUL, so the signature takes exactly 8 bytes.
  std::string image(kSignature, sizeof kSignature - 1);
  PutU16(image, kFormatVersion);
  // Three fixed records plus one per entry point gives 7.
  PutU16(image, uint16_t(3 + std::size(kEntryPoints)));
  return image + records;
}

std::optional<VxdIdentity> ReadVxdImage(const std::string& bytes, std::string* why) {
  if (bytes.size() < kHeaderSize || bytes.compare(0, 8, kSignature) != 0)
    return Fail(why, "not a virtual device image");
  if (GetU16(bytes, 8) != kFormatVersion) return Fail(why, "unknown image version");
  const int count = GetU16(bytes, 10);

  std::vector<std::string> names;
  std::vector<uint16_t> ids;
  int entries = 0;
  size_t at = kHeaderSize;
  for (int i = 0; i < count; ++i) {
    // Both the two-byte record head and its payload must lie inside bytes; bytes after the last
    // counted record are ignored.
    if (at + 2 > bytes.size() || at + 2 + uint8_t(bytes[at + 1]) > bytes.size())
      return Fail(why, "record runs past the end of the image");
    const uint8_t kind = uint8_t(bytes[at]);
    const std::string payload = bytes.substr(at + 2, uint8_t(bytes[at + 1]));
    at += 2 + payload.size();
    switch (kind) {
      case kModule:
        if (payload.size() != kNameField) return Fail(why, "bad module record");
        names.push_back(Unpadded(payload, '\0'));
        break;
      case kDescriptor:
        if (payload.size() != kNameField + 4) return Fail(why, "bad descriptor record");
        names.push_back(Unpadded(payload.substr(0, kNameField), ' '));
        ids.push_back(GetU16(payload, kNameField));
        break;
      case kServices:
        if (payload.size() < 3 || payload.size() != 3u + uint8_t(payload[2]))
          return Fail(why, "bad services record");
        ids.push_back(GetU16(payload, 0));
        break;
      case kEntry: {
        const size_t underscore = payload.find('_');
        if (payload.empty() || payload.back() != '\0' || underscore == std::string::npos)
          return Fail(why, "bad entry point record");
        // The name is the text before the first underscore, so "VORNAKM_Control" gives "VORNAKM";
        // the part after it is not checked.
        names.push_back(payload.substr(0, underscore));
        ++entries;
        break;
      }
      default:
        return Fail(why, "unknown record kind " + std::to_string(kind));
    }
  }
  // Only the counts decide here: any other mix of records fails, even if each record was well
  // formed.
  if (names.size() != 6 || ids.size() != 2 || entries != 4)
    return Fail(why, "image lacks records of the device");
  // Names are compared with case here, so all six copies must match exactly.
  for (const std::string& name : names)
    if (name != names[0]) return Fail(why, "device names disagree: " + names[0] + ", " + name);
  if (ids[0] != ids[1]) return Fail(why, "device identifiers disagree");
  const std::string& name = names[0];
  if (name.size() != 7 || !SameNoCase(name.substr(0, 6), vxd::kNamePrefix))
    return Fail(why, "not a device of the Vornak card: " + name);
  // An image whose name ends in '2' must carry DeviceIdOf('2'), which Load turns back into channel
  // 2.
  if (ids[0] != DeviceIdOf(name[6])) return Fail(why, "identifier does not belong to " + name);
  return VxdIdentity{name, ids[0]};
}

}  // namespace win95
