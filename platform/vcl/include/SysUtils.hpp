// Exceptions, the clock, and locale-aware conversions of numbers and times.
#ifndef VCL_SYSUTILS_HPP
#define VCL_SYSUTILS_HPP

#include <exception>

#include "System.hpp"

class Exception : public TObject, public std::exception {
 public:
  explicit Exception(const AnsiString& message) : Message(message) {}
  const char* what() const noexcept override { return Message.c_str(); }

  AnsiString Message;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Floating-point faults: a result that does not fit its integer type.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

// ---- Clock -------------------------------------------------------------------------

// The local date and time of the emulated PC.
TDateTime Now();
// Raises EConvertError when a part is out of range.
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDate(int year, int month, int day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
void DecodeDate(TDateTime date, int& year, int& month, int& day);

// ---- Locale --------------------------------------------------------------------------

namespace vcl {
struct FormatSettings {
  char decimal = '.';
  char thousand = ',';
  char time = ':';
};

// One separator of the current locale. Read like a char; the locale is looked up on
// first use so that nothing is read before the machine runs. Assigning overrides it.
class LocaleChar {
 public:
  explicit constexpr LocaleChar(char FormatSettings::*field) : field_(field) {}
  operator char() const;
  LocaleChar& operator=(char value);

 private:
  char FormatSettings::*field_;
};

// The separators of a locale name such as "cs_CZ.UTF-8"; false when it is not known.
bool SettingsOfLocale(const std::string& name, FormatSettings& out);
}  // namespace vcl

extern vcl::LocaleChar DecimalSeparator;
extern vcl::LocaleChar ThousandSeparator;
extern vcl::LocaleChar TimeSeparator;

// Reads the separators again from the machine's locale (or, when it names none, from
// LC_ALL, LC_NUMERIC, LANG), dropping any assigned ones.
void GetFormatSettings();

// ---- Conversions ---------------------------------------------------------------------

AnsiString IntToStr(int64_t value);
// Decimal, or hexadecimal after "$" or "0x"; blanks before the number and a sign are
// allowed. Hexadecimal covers 32 bits ("$FFFFFFFF" is -1), decimal the signed range.
// Raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(const AnsiString& text);
int StrToIntDef(const AnsiString& text, int fallback);
bool TryStrToInt(const AnsiString& text, int& value);
// Upper-case hexadecimal, at least `digits` digits.
AnsiString IntToHex(int64_t value, int digits);
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
AnsiString Trim(const AnsiString& s);
// Case-insensitive comparison of ASCII letters: <0, 0, >0.
int CompareText(const AnsiString& a, const AnsiString& b);

// Blanks around the number are allowed; the decimal mark is DecimalSeparator.
// Raises EConvertError "'<text>' is not a valid floating point value".
Extended StrToFloat(const AnsiString& text);
bool TryStrToFloat(const AnsiString& text, Extended& value);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
AnsiString FloatToStrF(Extended value, TFloatFormat format, int precision, int digits);
AnsiString FloatToStr(Extended value);
// Patterns made of '0', '#', one '.', and ',' for thousands: "0.00", "#,##0.0".
AnsiString FormatFloat(const AnsiString& pattern, Extended value);

// "h:m", "h:m:s" or "h:m:s.ms" with TimeSeparator, optionally followed by AM or PM.
// Raises EConvertError "'<text>' is not a valid time".
TDateTime StrToTime(const AnsiString& text);

// ---- File names ----------------------------------------------------------------------
// Names use the Windows separator '\\'; '/' is taken as one too.

// Everything up to and including the last separator or drive colon ("C:\\TTX\\").
AnsiString ExtractFilePath(const AnsiString& fileName);
// Everything after it.
AnsiString ExtractFileName(const AnsiString& fileName);
// The name with its extension (from the last '.' of the name part) replaced by
// `extension`, or with `extension` appended when it has none: ("a\\x.exe", ".ini").
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);
bool FileExists(const AnsiString& fileName);

#endif
