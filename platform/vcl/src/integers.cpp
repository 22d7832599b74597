// Integers read from text, as the original library's Val reads them.
#include <cstdint>

#include "SysUtils.hpp"

namespace {

// Returns -1 for anything that is not a hex digit; the caller also rejects digits at or above the
// base, so 'a' fails in decimal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool TryStrToInt(const AnsiString& text, int& value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  // Only one sign is taken; "--1" fails at the second '-'.
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, a lone sign or a bare prefix such as "0x" reads as invalid.
  if (i == n) return false;
  // Hexadecimal fills 32 bits and wraps into the sign; decimal stays in the signed range.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return false;
    magnitude = magnitude * base + digit;
    // Checked after every digit, so the 64-bit magnitude cannot overflow; trailing blanks fail the
    // digit test.
    if (magnitude > limit) return false;
  }
  const uint32_t bits = static_cast<uint32_t>(magnitude);
  // "$FFFFFFFF" gives -1, and "-2147483648" fits because the negative limit is 0x80000000.
  value = static_cast<int>(negative ? 0u - bits : bits);
  return true;
}

int StrToInt(const AnsiString& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

int StrToIntDef(const AnsiString& text, int fallback) {
  int value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}
