/*
 * Builds the 32-character header text of a page: the service name cut to nine characters and
 * padded to ten, then the page number in three hex digits. Day, date and time follow, in Czech or
 * in English form.
 */
#include "air/header_text.h"

#include "air/charset.h"
#include "air/packet.h"

#include <chrono>
#include <cstdio>

namespace air {

std::string HeaderText(const std::string& name, int page, int64_t localMicros, int nationalOption) {
  using namespace std::chrono;
  // The microseconds are taken as a calendar time with no zone applied, so they must already be
  // local.
  const auto micros = sys_time<microseconds>(microseconds(localMicros));
  const auto day = floor<days>(micros);
  const year_month_day date(day);
  const hh_mm_ss clock(floor<seconds>(micros - day));
  const unsigned weekday = std::chrono::weekday(day).c_encoding();  // 0 = Sunday

  std::string text = name.substr(0, 9);
  text.resize(10, ' ');
  char number[8];
  // The mask keeps three hex digits, so 0x101 prints as "101".
  std::snprintf(number, sizeof number, "%03X", page & 0xFFF);
  text += number;
  char rest[32];
  const int d = int(unsigned(date.day())), m = int(unsigned(date.month()));
  const int hh = int(clock.hours().count()), mm = int(clock.minutes().count()),
            ss = int(clock.seconds().count());
  if (nationalOption == kNationalCzech) {
    static const char* const kDays[] = {"ne", "po", "út", "st", "čt", "pá", "so"};
    std::snprintf(rest, sizeof rest, " %s %02d.%02d. %02d:%02d:%02d",
                  ToTeletext(kDays[weekday], kNationalCzech).c_str(), d, m, hh, mm, ss);
  } else {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Both forms add 19 characters, such as " po 02.01. 13:05:07", making 32 with the 13 before
    // them; the resize below pads or cuts to exactly that.
    std::snprintf(rest, sizeof rest, " %s%02d %s %02d:%02d:%02d", kDays[weekday], d, kMonths[m - 1],
                  hh, mm, ss);
  }
  text += rest;
  text.resize(32, ' ');
  return text;
}

}  // namespace air
