/*
 * Provides the default Czech station: page files compiled into the program, parsed by
 * BuiltinPages, plus two pages built from the clock. BuiltinProgramme keeps the parsed pages. On
 * each call to PagesOnAir it rebuilds the ticker and rates pages when the minute changes, drops
 * the notice page once the machine has run long enough, and returns everything sorted by page
 * number. Row and TitleRow turn UTF-8 text into 40-character rows under the Czech option, keeping
 * control bytes in front as they are. MakeBuiltinProgramme wraps the pages and stops the program
 * if any embedded file fails to parse.
 */
#include "air/builtin_service.h"

#include "air/builtin_files.h"
#include "air/charset.h"
#include "air/packet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace air {
namespace {

constexpr char kServiceName[] = "VLTAVA TV";
constexpr uint16_t kCzechStatus = kStatusTransmit | 0x0180;  // C12 and C13: Czech/Slovak
constexpr int64_t kMinute = 60 * 1000000ll;

// Control codes of the display rows.
constexpr char kGreen = 0x02, kYellow = 0x03, kCyan = 0x06, kWhite = 0x07;
constexpr char kDoubleHeight = 0x0D, kMosaicBlue = 0x14, kNewBackground = 0x1D;

// A display row: control codes (colours, double height) as they stand, then the text.
std::string Row(std::string_view controls, std::string_view utf8) {
  std::string row(controls);
  row += ToTeletext(utf8, kNationalCzech);
  // Pads to the 40 columns of a row and also cuts anything longer, so long text or many controls
  // lose their end.
  row.resize(40, ' ');
  return row;
}

std::string Row(char control, std::string_view utf8) {
  return Row(std::string_view(&control, 1), utf8);
}

std::string TitleRow(std::string_view title) {
  constexpr char kTitle[] = {kMosaicBlue, kNewBackground, kYellow, kDoubleHeight};
  return Row(std::string_view(kTitle, sizeof kTitle), title);
}

// Each live page has exactly one subpage, whose status is the Czech status with the erase flag
// added.
TtiPage LivePage(int number, std::string description) {
  TtiPage page;
  page.number = number;
  page.description = std::move(description);
  page.subpages.emplace_back();
  page.subpages.back().status = kCzechStatus | kStatusErase;
  return page;
}

std::string Clock(int64_t localMicros) {
  // Minutes since midnight of the local time: 785 minutes into a day gives "13:05".
  const int64_t minuteOfDay = localMicros / kMinute % (24 * 60);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", int(minuteOfDay / 60), int(minuteOfDay % 60));
  return text;
}

// The news ticker: five of the day's headlines, moving on by one every minute.
TtiPage TickerPage(const FieldTime& t) {
  static const char* const kHeadlines[] = {
      "Vláda schválila rozpočet na příští rok", "Na D1 u Humpolce se tvoří kolona",
      "Praha: tramvaje na Smíchově opět jezdí", "Centrální banka nemění úrokové sazby",
      "V Krkonoších napadlo 20 cm sněhu",       "Sparta postoupila do čtvrtfinále poháru",
      "Brno otevřelo nový vánoční trh",         "Zdražení energií: co čeká domácnosti",
      "Ostrava hostí mistrovství v bruslení",   "Meteorologové varují před náledím",
  };
  constexpr int64_t kCount = std::size(kHeadlines);
  TtiPage page = LivePage(kTickerPage, "Zprávy aktuálně");
  auto& rows = page.subpages.back().rows;
  rows[1] = TitleRow("ZPRÁVY AKTUÁLNĚ");
  rows[4] = Row(kCyan, "Aktualizováno v " + Clock(t.local));
  // The ticker moves by whole minutes of local time. At minute 12 it shows headlines 2 to 6 of the
  // ten, the modulo wrapping round past the last.
  const int64_t first = t.local / kMinute;
  for (int i = 0; i < 5; ++i) {
    rows[6 + 3 * i] = Row(kWhite, kHeadlines[(first + i) % kCount]);
    // Each headline takes rows 6+3i and 7+3i, the second pointing to page 103 for odd headline
    // indices and to 102 for even ones.
    rows[7 + 3 * i] = Row(kYellow, (first + i) % 2 ? "                             více 103"
                                                   : "                             více 102");
  }
  rows[23] = Row(kGreen, "Zprávy 102  Sport 200  Počasí 300");
  return page;
}

// Exchange rates: fixed middle rates that drift a little every minute.
TtiPage RatesPage(const FieldTime& t) {
  struct Currency {
    const char* code;
    const char* name;
    int amount;
    int hundredths;  // CZK
  };
  static const Currency kCurrencies[] = {
      {"EUR", "euro", 1, 2468},  {"USD", "dolar", 1, 2287}, {"GBP", "libra", 1, 2894},
      {"CHF", "frank", 1, 2592}, {"PLN", "zlotý", 1, 572},  {"HUF", "forint", 100, 622},
      {"JPY", "jen", 100, 1521}, {"SEK", "koruna", 1, 211},
  };
  const int64_t minute = t.local / kMinute;
  TtiPage page = LivePage(kRatesPage, "Kurzovní lístek");
  auto& rows = page.subpages.back().rows;
  rows[1] = TitleRow("KURZOVNÍ LÍSTEK");
  rows[3] = Row(kCyan, "Střed, platí od " + Clock(t.local));
  rows[5] = Row(kYellow, "země    měna     množství      kurz");
  int r = 7;
  for (const Currency& c : kCurrencies) {
    // A small, repeatable drift per currency and minute.
    const uint64_t h =
        uint64_t(minute) * 0x9E3779B97F4A7C15ull ^ uint64_t(r) * 0xBF58476D1CE4E5B9ull;
    // h >> 60 lies from 0 to 15, so the rate moves by -8 to +7 hundredths: EUR 2468 with top bits
    // 11 gives 2471, shown as 24,71.
    const int cents = c.hundredths + int(h >> 60) - 8;
    // Columns are counted in teletext characters, so the name is converted first.
    char line[64];
    // snprintf pads by bytes, and after conversion each teletext character is one byte, so the
    // columns line up.
    std::snprintf(line, sizeof line, "%-7s %-9s %8d %9d,%02d", c.code,
                  ToTeletext(c.name, kNationalCzech).c_str(), c.amount, cents / 100, cents % 100);
    rows[r] = std::string(1, kWhite) + line;
    rows[r].resize(40, ' ');
    // Rows 7, 9 and on to 21 take the eight currencies; r also feeds the drift above.
    r += 2;
  }
  rows[23] = Row(kGreen, "Ekonomika 510  Obsah 100");
  return page;
}

class BuiltinProgramme : public Programme {
 public:
  explicit BuiltinProgramme(PageList pages) : pages_(std::move(pages)) {}
  std::string Name() const override { return ToTeletext(kServiceName, kNationalCzech); }
  int NationalOption() const override { return kNationalCzech; }

  PageList PagesOnAir(const FieldTime& t) override {
    const int64_t minute = t.local / kMinute;
    // liveMinute_ starts at -1, so the first call builds the live pages. Later calls rebuild them
    // only when the minute changes, so every field within a minute shares the same page objects.
    if (minute != liveMinute_ || live_.empty()) {
      live_ = {std::make_shared<const TtiPage>(TickerPage(t)),
               std::make_shared<const TtiPage>(RatesPage(t))};
      liveMinute_ = minute;
    }
    PageList on;
    for (const auto& page : pages_)
      if (page->number != kNoticePage || t.sinceBoot < kNoticeWithdrawnAfter) on.push_back(page);
    on.insert(on.end(), live_.begin(), live_.end());
    // The stable sort keeps embedded pages ahead of live ones with the same number.
    std::stable_sort(on.begin(), on.end(),
                     [](const auto& a, const auto& b) { return a->number < b->number; });
    return on;
  }

 private:
  PageList pages_;
  PageList live_;
  int64_t liveMinute_ = -1;
};

}  // namespace

Result<PageList> BuiltinPages() {
  PageList pages;
  for (size_t i = 0; i < kBuiltinFileCount; ++i) {
    const EmbeddedFile& f = kBuiltinFiles[i];
    auto page = ParseTti(std::string_view(reinterpret_cast<const char*>(f.data), f.size),
                         std::string("builtin/") + f.name);
    if (!page) return Result<PageList>::Fail(page.error());
    pages.push_back(std::make_shared<const TtiPage>(std::move(page.value())));
  }
  return pages;
}

std::unique_ptr<Programme> MakeBuiltinProgramme() {
  auto pages = BuiltinPages();
  // Prints the error and aborts, so a caller gets either a programme or no return at all.
  if (!pages) {
    std::fprintf(stderr, "Air: %s\n", pages.error().c_str());
    std::abort();
  }
  return std::make_unique<BuiltinProgramme>(std::move(pages.value()));
}

}  // namespace air
