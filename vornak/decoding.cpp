// The decoding exports: parity and Hamming 8/4 lookups, page and subpage numbers of a
// header packet (row 0).
#include "codetables.h"
#include "state.h"
#include "vornak.h"

using vornak::kHamming;
using vornak::kNotDecodable;
using vornak::kParity;

extern "C" {

VORNAK_EXPORT int32_t VORNAKAPI VornakFromHemm(int32_t byte) {
  return kHamming[byte & 0xFF];
}

VORNAK_EXPORT int32_t VORNAKAPI VornakFromParity(int32_t byte) {
  return kParity[byte & 0xFF];
}

// Header data bytes 0 and 1 carry the page units and tens; the magazine byte is taken as
// it stands. Magazine 0 stands for magazine 8. Digits above 9 keep their weights, so
// time-filling pages such as xFF get numbers of their own.
VORNAK_EXPORT int32_t VORNAKAPI VornakPageNumFromPacket(const DecodedPacket* header) {
  const int32_t units = kHamming[header->Data[0]];
  const int32_t tens = kHamming[header->Data[1]];
  const int32_t magazine = header->Magazine;
  if (units == kNotDecodable || tens == kNotDecodable || magazine == kNotDecodable)
    return VORNAK_NUMBER_ERROR;
  if (vornak::State().pageNumInHex)
    return magazine * 256 + tens * 16 + units + (magazine == 0 ? 0x800 : 0);
  return magazine * 100 + tens * 10 + units + (magazine == 0 ? 800 : 0);
}

// Subcode digits S1..S4 in header data bytes 2 to 5. The masks drop the control bits C4
// (top of S2), C5 and C6 (top two of S4); the upper digit pair is weighted by 80, so
// decimal subcodes 0000 to 3979 map one to one onto 0 to 3199.
VORNAK_EXPORT int32_t VORNAKAPI VornakSubPageNumFromPacket(const DecodedPacket* header) {
  const int32_t s1 = kHamming[header->Data[2]];
  const int32_t s2 = kHamming[header->Data[3]];
  const int32_t s3 = kHamming[header->Data[4]];
  const int32_t s4 = kHamming[header->Data[5]];
  if (s1 == kNotDecodable || s2 == kNotDecodable || s3 == kNotDecodable || s4 == kNotDecodable)
    return VORNAK_NUMBER_ERROR;
  return s1 + 10 * (s2 & 7) + 80 * (s3 + 10 * (s4 & 3));
}

VORNAK_EXPORT void VORNAKAPI VornakPageNumInHex(int32_t hex) {
  vornak::State().pageNumInHex = (hex & 0xFF) != 0;
}

}  // extern "C"
