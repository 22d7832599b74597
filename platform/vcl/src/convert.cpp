// Conversions between numbers and text with the locale's separators.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "SysUtils.hpp"

namespace {

// Converts numbers to text and back, using the locale separators read through DecimalSeparator and
// ThousandSeparator. Formatting always starts from snprintf output with a '.' point; Localise then
// swaps in the locale's decimal mark and, where asked for, thousands separators. Parsing goes the
// other way: TryStrToFloat rewrites the accepted input into C form and hands it to
// std::from_chars, and StrToFloat adds the exception. The case and trim helpers change only ASCII
// letters and bytes up to the space.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Fixed notation with `decimals` decimals, C formatting: "-1234.50".
std::string Fixed(Extended value, int decimals) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, value);
  // An encoding error or output longer than the buffer gives an empty string rather than truncated
  // digits.
  if (n < 0 || n >= static_cast<int>(sizeof buffer)) return std::string();
  return buffer;
}

// Puts the locale's marks into C-formatted fixed text: the decimal point, and
// thousands separators when asked for.
std::string Localise(const std::string& c, bool thousands) {
  std::string out;
  // Example with thousands: "-1234567.5" keeps the sign, and a separator follows each digit that
  // has a positive multiple of three digits left before the point: "-1,234,567" and the decimal
  // mark, then "5".
  size_t point = c.find('.');
  size_t intEnd = point == std::string::npos ? c.size() : point;
  size_t start = (!c.empty() && c[0] == '-') ? 1 : 0;
  out.append(c, 0, start);
  for (size_t i = start; i < intEnd; ++i) {
    out += c[i];
    const size_t left = intEnd - i - 1;
    if (thousands && left > 0 && left % 3 == 0) out += static_cast<char>(ThousandSeparator);
  }
  if (point != std::string::npos) {
    out += static_cast<char>(DecimalSeparator);
    out.append(c, point + 1, std::string::npos);
  }
  return out;
}

}  // namespace

AnsiString IntToStr(int64_t value) {
  return std::to_string(value);
}

AnsiString IntToHex(int64_t value, int digits) {
  char buffer[32];
  // A negative value is cast to unsigned 64 bits, so -1 prints sixteen F digits; IntToHex(255, 4)
  // gives "00FF".
  std::snprintf(buffer, sizeof buffer, "%0*llX", digits < 0 ? 0 : digits,
                static_cast<unsigned long long>(value));
  return buffer;
}

AnsiString UpperCase(const AnsiString& s) {
  AnsiString out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

AnsiString LowerCase(const AnsiString& s) {
  AnsiString out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

AnsiString Trim(const AnsiString& s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  return s.substr(begin, end - begin);
}

int CompareText(const AnsiString& a, const AnsiString& b) {
  const AnsiString ua = UpperCase(a);
  const AnsiString ub = UpperCase(b);
  return ua < ub ? -1 : (ua == ub ? 0 : 1);
}

bool TryStrToFloat(const AnsiString& text, Extended& value) {
  // Accepted: blanks, sign, digits, one decimal mark, digits, exponent, blanks.
  const char decimal = DecimalSeparator;
  std::string c;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') c += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < n && IsDigit(text[i])) c += text[i++], ++digits;
  if (i < n && text[i] == decimal) {
    c += '.';
    ++i;
    while (i < n && IsDigit(text[i])) c += text[i++], ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    c += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) c += text[i++];
    size_t expDigits = 0;
    while (i < n && IsDigit(text[i])) c += text[i++], ++expDigits;
    if (expDigits == 0) return false;
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;

  long double parsed = 0;
  const auto result = std::from_chars(c.data(), c.data() + c.size(), parsed);
  // Underflow with a negative exponent, such as "1e-99999", reads as zero; overflow such as
  // "1e99999" fails.
  if (result.ec == std::errc::result_out_of_range) {
    // Too small to hold is zero; too large is an error.
    const size_t e = c.find('e');
    if (e == std::string::npos || c[e + 1] != '-') return false;
    parsed = 0;
  } else if (result.ec != std::errc() || result.ptr != c.data() + c.size()) {
    return false;
  }
  value = parsed;
  return true;
}

Extended StrToFloat(const AnsiString& text) {
  Extended value = 0;
  if (!TryStrToFloat(text, value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

AnsiString FloatToStrF(Extended value, TFloatFormat format, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  switch (format) {
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      if (digits < 0) digits = 0;
      if (digits > 18) digits = 18;
      // Beyond `precision` significant digits the number is shown in general form.
      if (value != 0 && std::fabs(value) >= std::pow(10.0L, precision))
        return FloatToStrF(value, ffGeneral, precision, 0);
      // Only ffNumber and ffCurrency get thousands separators.
      return Localise(Fixed(value, digits), format != ffFixed);
    }
    case ffExponent: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.*LE", precision - 1, value);
      std::string s = buffer;  // "1.2340E+05"
      const size_t e = s.find('E');
      std::string exponent = s.substr(e + 2);
      // snprintf writes at least two exponent digits; zeros are stripped while more than `digits`
      // remain, so "1.2340E+05" gives "E+5" with digits 0 or 1 and keeps "E+05" with digits 2 or
      // more. Nothing is padded.
      while (static_cast<int>(exponent.size()) > (digits < 0 ? 0 : digits) && exponent.size() > 1 &&
             exponent[0] == '0')
        exponent.erase(0, 1);
      return Localise(s.substr(0, e), false) + "E" + s[e + 1] + exponent;
    }
    case ffGeneral:
    default: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.*Lg", precision, value);
      std::string s = buffer;
      const size_t e = s.find('e');
      if (e == std::string::npos) return Localise(s, false);
      std::string exponent = s.substr(e + 2);
      while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
      return Localise(s.substr(0, e), false) + "E" + s[e + 1] + exponent;
    }
  }
}

AnsiString FloatToStr(Extended value) {
  return FloatToStrF(value, ffGeneral, 15, 0);
}

AnsiString FormatFloat(const AnsiString& pattern, Extended value) {
  const size_t point = pattern.find('.');
  const std::string intPart = pattern.substr(0, point);
  int decimals = 0;
  int optional = 0;
  if (point != std::string::npos) {
    for (size_t i = point + 1; i < pattern.size(); ++i) {
      if (pattern[i] == '0') ++decimals;
      if (pattern[i] == '#') ++optional;
    }
  }
  int minInt = 0;
  for (char c : intPart) minInt += c == '0';
  const bool thousands = intPart.find(',') != std::string::npos;

  // All decimal places, required and optional, are formatted first. For "0.0#", 2.50 becomes
  // "2.50" and the trailing optional zero is dropped, giving "2.5"; 2.56 stays.
  std::string c = Fixed(value, decimals + optional);
  if (optional > 0) {
    // Optional decimals are dropped when they are zero.
    size_t keep = c.size() - optional;
    while (c.size() > keep && c.back() == '0') c.pop_back();
    // For "0.##", 3.00 trims to "3." and then to "3".
    if (decimals == 0 && !c.empty() && c.back() == '.') c.pop_back();
  }
  // Whole digits: at least minInt of them; "#.5" writes ".5".
  const bool negative = !c.empty() && c[0] == '-';
  std::string body = negative ? c.substr(1) : c;
  size_t intLen = body.find('.');
  if (intLen == std::string::npos) intLen = body.size();
  if (static_cast<int>(intLen) < minInt) {
    body.insert(0, minInt - intLen, '0');
  } else if (minInt == 0 && intLen == 1 && body[0] == '0') {
    body.erase(0, 1);
  }
  // Zero with "#" trims to nothing and is written as "0".
  if (body.empty() || body == ".") body.assign(1, '0');
  bool allZero = true;
  for (char ch : body) allZero = allZero && (ch == '0' || ch == '.');
  // The sign is dropped when every digit shown is zero: -0.001 with "0.00" gives "0.00", not
  // "-0.00".
  return Localise((negative && !allZero ? "-" : "") + body, thousands);
}
