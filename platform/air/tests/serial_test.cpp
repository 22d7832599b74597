// The serial-mode service and the built-in Czech programme, observed as a receiver would
// see them: field after field on a stepped clock.
#include "air/air.h"
#include "air/builtin_service.h"
#include "air/serial_scheduler.h"
#include "decode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

using airtest::AddressOf;
using airtest::PageOf;
using airtest::SubcodeOf;

// 2026-12-16 08:00:00 (a Wednesday), local time.
constexpr int64_t kBootLocal = 1797408000ll * 1000000;

struct Sent {
  int64_t sinceBoot;
  air::PacketBytes packet;
};

// Fields [first, first + count) of a source, each packet with the time of its field.
std::vector<Sent> Fields(air::Source& source, int64_t first, int64_t count) {
  std::vector<Sent> sent;
  std::vector<air::PacketBytes> field;
  for (int64_t f = first; f < first + count; ++f) {
    const air::FieldTime t{f * air::kFieldMicros, kBootLocal + f * air::kFieldMicros};
    field.clear();
    source.NextField(t, field);
    EXPECT_LE(field.size(), size_t(air::kPacketsPerField));
    for (const auto& p : field) sent.push_back({t.sinceBoot, p});
  }
  return sent;
}

air::SerialScheduler Builtin() {
  return air::SerialScheduler(air::MakeBuiltinProgramme());
}

std::set<int> PagesIn(const std::vector<Sent>& sent) {
  std::set<int> pages;
  for (const auto& s : sent) pages.insert(PageOf(s.packet));
  pages.erase(-1);
  return pages;
}

TEST(BuiltinService, EveryPageFileParses) {
  auto pages = air::BuiltinPages();
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_GE(pages->size(), 12u);
}

// Ten seconds of the service: headers of every magazine including 8 in serial mode with
// the Czech option, rows that all pass parity and hold only what was meant, and the
// time-filling header.
TEST(BuiltinService, SendsDecodableHeadersAndRowsOfGoodParity) {
  auto service = Builtin();
  const auto sent = Fields(service, 0, 500);
  std::set<int> magazines;
  int headers = 0, rows = 0;
  for (const auto& s : sent) {
    const auto a = AddressOf(s.packet);
    ASSERT_NE(a.row, -1);
    if (a.row == 0) {
      ++headers;
      magazines.insert(a.magazine);
      EXPECT_EQ(airtest::Ham(s.packet, 9) & 1, 1) << "serial bit";
      EXPECT_EQ(airtest::NationalOptionOf(s.packet), air::kNationalCzech);
      EXPECT_EQ(airtest::Text(s.packet, 10).find(airtest::kParityError), std::string::npos);
    } else if (a.row <= 25) {
      ++rows;
      const std::string text = airtest::Text(s.packet);
      EXPECT_EQ(text.find(airtest::kParityError), std::string::npos) << "row " << a.row;
      // No page of the service holds a '?': one would be a letter the conversion missed.
      EXPECT_EQ(text.find('?'), std::string::npos) << text;
    }
  }
  EXPECT_EQ(magazines, (std::set<int>{1, 2, 3, 4, 5, 6, 8}));
  EXPECT_GT(rows, 5 * headers);
  const auto pages = PagesIn(sent);
  for (int page : {0x100, 0x101, 0x102, 0x199, 0x202, 0x500, 0x800, 0x888, 0x8FF})
    EXPECT_TRUE(pages.count(page)) << std::hex << page;
}

// In serial mode a page is its header and every packet up to the next header.
std::map<int, std::vector<air::PacketBytes>> LastTransmissionOfEachPage(
    const std::vector<Sent>& sent) {
  std::map<int, std::vector<air::PacketBytes>> pages;
  int current = -1;
  for (const auto& s : sent) {
    if (AddressOf(s.packet).row == 0) {
      current = PageOf(s.packet);
      pages[current].clear();
    }
    if (current != -1) pages[current].push_back(s.packet);
  }
  return pages;
}

TEST(BuiltinService, HeaderShowsNamePageAndTheClockOfTheField) {
  auto service = Builtin();
  const auto sent = Fields(service, 50 * 61, 10);  // 08:01:01
  const auto header = LastTransmissionOfEachPage(sent).begin()->second.front();
  // "st" for Wednesday; the page number follows the service name.
  const std::string text = airtest::Text(header, 10);
  EXPECT_EQ(text.substr(0, 10), "VLTAVA TV ");
  EXPECT_EQ(text.substr(13), " st 16.12. 08:01:01");
}

TEST(BuiltinService, CzechLettersUseTheNationalCodes) {
  auto service = Builtin();
  const auto pages = LastTransmissionOfEachPage(Fields(service, 0, 200));
  std::string all;
  for (const auto& p : pages.at(0x103)) all += airtest::Text(p);
  // "ZE ZAHRANIČÍ" loses the accents of capitals; "nedohodli na společném" keeps č, é.
  EXPECT_NE(all.find("ZE ZAHRANICI"), std::string::npos);
  EXPECT_NE(all.find("spole\x40n\x60m"), std::string::npos);
}

TEST(BuiltinService, SubpagesRotateEveryTenSeconds) {
  auto service = Builtin();
  std::vector<int> seen;
  for (int64_t second : {0, 5, 10, 20, 30, 40}) {
    const auto pages = LastTransmissionOfEachPage(Fields(service, second * 50, 100));
    seen.push_back(SubcodeOf(pages.at(0x202).front()));
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 2, 3, 4, 1}));
}

TEST(BuiltinService, TickerChangesEveryMinute) {
  auto service = Builtin();
  auto rowsOf = [&](int64_t field) {
    const auto pages = LastTransmissionOfEachPage(Fields(service, field, 100));
    std::string text;
    const auto& packets = pages.at(0x101);
    for (size_t i = 1; i < packets.size(); ++i) text += airtest::Text(packets[i]);  // rows only
    return text;
  };
  const std::string first = rowsOf(0), sameMinute = rowsOf(50 * 30), next = rowsOf(50 * 60);
  EXPECT_EQ(first, sameMinute);
  EXPECT_NE(first, next);
  EXPECT_NE(next.find("08:01"), std::string::npos);
}

TEST(BuiltinService, NoticePageIsWithdrawnAfterFiveMinutes) {
  auto service = Builtin();
  const int64_t withdrawn = air::kNoticeWithdrawnAfter / air::kFieldMicros;
  EXPECT_TRUE(PagesIn(Fields(service, withdrawn - 200, 150)).count(air::kNoticePage));
  const auto later = PagesIn(Fields(service, withdrawn + 100, 200));
  EXPECT_FALSE(later.count(air::kNoticePage));
  EXPECT_TRUE(later.count(0x100));
}

class EmptyProgramme : public air::Programme {
 public:
  std::string Name() const override { return "EMPTY"; }
  int NationalOption() const override { return air::kNationalEnglish; }
  air::PageList PagesOnAir(const air::FieldTime&) override { return {}; }
};

TEST(SerialScheduler, WithNothingToSendOnlyTimeFillingHeadersGoOut) {
  air::SerialScheduler service(std::make_unique<EmptyProgramme>());
  const auto sent = Fields(service, 0, 3);
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& s : sent) EXPECT_EQ(PageOf(s.packet), 0x8FF);
}

}  // namespace

namespace {

// A folder of page files goes out like the built-in service, under the folder's name and
// with the header in the first page's language.
TEST(TtiFolderStation, SendsItsPagesWithAnEnglishHeader) {
  const auto folder = std::filesystem::temp_directory_path() / "NEWSDESK";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "P150.tti") << "PN,15000\nPS,8000\nOL,1,Weather\nOL,2,\x1b"
                                        "CSunny\n";
  std::ofstream(folder / "notes.txt") << "not a page\n";
  auto air = air::Air::Build({{"559.25", "tti:" + folder.string(), ""}}, {});
  ASSERT_TRUE(air) << air.error();
  const auto field = air->Receive(559250, {0, kBootLocal});
  ASSERT_GE(field.packets.size(), 4u);
  const auto& header = field.packets[1].bytes;  // after the time-filling header that opens a cycle
  EXPECT_EQ(PageOf(field.packets[0].bytes), 0x8FF);
  EXPECT_EQ(PageOf(header), 0x150);
  EXPECT_EQ(airtest::Text(header, 10), "NEWSDESK  150 Wed16 Dec 08:00:00");
  EXPECT_EQ(airtest::Text(field.packets[2].bytes).substr(0, 7), "Weather");
  EXPECT_EQ(airtest::Text(field.packets[3].bytes).substr(0, 6), "\x03Sunny");
}

}  // namespace
