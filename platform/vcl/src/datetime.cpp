// The date-time value on the emulated PC's clock, and times read from text.
#include <cctype>
#include <cmath>

#include "SysUtils.hpp"
#include "pc/clock.h"

namespace {

// TDateTime counts days from 1899-12-30, so adding this turns days since 1970-01-01 into that
// scale; 1970-01-02 becomes 25570.0.
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
constexpr int64_t kMicrosPerDay = 86400LL * 1000 * 1000;
constexpr double kMillisPerDay = 86400.0 * 1000;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as the last months of the year before, so a leap day falls at the
  // end of the counted year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day within a year that starts on 1 March: 1 March gives (153*0+2)/5 = 0, and 1 January uses
  // m+9 = 10, giving 1532/5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Traced for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 +
  // 135080 = 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

// The date of the proleptic Gregorian calendar that lies `days` after 1970-01-01.
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  // Rounds the division down for negative days, so doe stays within 0..146096.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Adds back the year that January and February were moved into.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

[[noreturn]] void BadTime(const AnsiString& text) {
  throw EConvertError("'" + text + "' is not a valid time");
}

}  // namespace

TDateTime Now() {
  // The sum is read as microseconds since 1970-01-01, then split into whole days and a part of a
  // day.
  const int64_t micros = pc::BootLocalMicros() + pc::Now();
  int64_t days = micros / kMicrosPerDay;
  int64_t rest = micros % kMicrosPerDay;
  // C++ division truncates toward zero, so -1 µs gives days 0 and rest -1; this makes it day -1
  // and one microsecond before midnight.
  if (rest < 0) {
    rest += kMicrosPerDay;
    --days;
  }
  return kUnixEpochDays + static_cast<double>(days) +
         static_cast<double>(rest) / static_cast<double>(kMicrosPerDay);
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    throw EConvertError("Invalid argument to time encode");
  // Computed in 64 bits: 12:30:15.500 gives 45015500 ms, or about 0.521 of a day.
  const int64_t ms = ((hour * 60LL + min) * 60 + sec) * 1000 + msec;
  return static_cast<double>(ms) / kMillisPerDay;
}

TDateTime EncodeDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > kDays[month - 1] + (month == 2 && IsLeap(year)))
    throw EConvertError("Invalid argument to date encode");
  return kUnixEpochDays + static_cast<double>(DaysFromCivil(year, month, day));
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
  // floor keeps the part of a day within [0, 1), also for negative dates.
  const double fraction = time.Val - std::floor(time.Val);
  int64_t ms = std::llround(fraction * kMillisPerDay);
  // Rounding can reach a whole day, as with a part of 0.9999999999; that reads as 00:00:00.000.
  if (ms >= static_cast<int64_t>(kMillisPerDay)) ms -= static_cast<int64_t>(kMillisPerDay);
  msec = static_cast<int>(ms % 1000);
  sec = static_cast<int>(ms / 1000 % 60);
  min = static_cast<int>(ms / 60000 % 60);
  hour = static_cast<int>(ms / 3600000);
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  // floor, not truncation, keeps a negative value with a time part on the earlier day.
  CivilFromDays(static_cast<int64_t>(std::floor(date.Val - kUnixEpochDays)), year, month, day);
}

TDateTime StrToTime(const AnsiString& text) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  auto number = [&](int maxDigits) {
    skipBlanks();
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) BadTime(text);
    int value = 0;
    for (int n = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++n) {
      if (n == maxDigits) BadTime(text);
      value = value * 10 + (text[i++] - '0');
    }
    return value;
  };
  auto accept = [&](char c) {
    skipBlanks();
    if (i < text.size() && text[i] == c) {
      ++i;
      return true;
    }
    return false;
  };

  int parts[3] = {0, 0, 0};
  int msec = 0;
  // Hour and minute are required; seconds stay 0 when only "h:mm" is given.
  parts[0] = number(4);
  if (!accept(TimeSeparator)) BadTime(text);
  parts[1] = number(4);
  if (accept(TimeSeparator)) {
    parts[2] = number(4);
    if (accept(DecimalSeparator)) {
      // Milliseconds are the digits as written, so "1:02:03.5" gives 5 ms, not 500.
      msec = number(3);
    }
  }
  skipBlanks();
  const AnsiString rest = UpperCase(text.substr(i));
  if (rest == "AM" || rest == "PM") {
    if (parts[0] < 1 || parts[0] > 12) BadTime(text);
    // 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13.
    parts[0] = parts[0] % 12 + (rest == "PM" ? 12 : 0);
  } else if (!rest.empty()) {
    BadTime(text);
  }
  // Out-of-range parts such as "25:00" are reported with the whole text instead of EncodeTime's
  // message.
  try {
    return EncodeTime(parts[0], parts[1], parts[2], msec);
  } catch (const EConvertError&) {
    BadTime(text);
  }
}
