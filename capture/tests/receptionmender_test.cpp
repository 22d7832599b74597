// Receptions of one subpage merged: rows persist, erased pages lose what was not sent,
// damaged characters are outvoted, a new version of a row replaces the old one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packets.h"
#include "pagetext.h"
#include "pc/testing/virtual_machine.h"
#include "receptionmender.h"

namespace {

using testpackets::Odd;
using testpackets::PageHeader;
using testpackets::Row;

constexpr int kPage = 0x100;
constexpr int kEraseSubcode = 0x0080;  // subcode 0000 with C4, the erase bit, set

std::string Pad(const std::string& s) {
  return s + std::string(40 - s.size(), ' ');
}

// `text` with the parity of the characters at `positions` made even (received damaged).
DecodedPacket Damaged(int row, const std::string& text, const std::vector<int>& positions) {
  DecodedPacket p = Row(row, text);
  for (int at : positions) p.Data[at] ^= 0x80;
  return p;
}

class ReceptionMender : public ::testing::Test {
 protected:
  // One reception of subpage 0 of page 100: its header, then `rows`.
  void Receive(const std::vector<DecodedPacket>& rows, bool erase = false) {
    std::vector<DecodedPacket> records = {PageHeader(kPage, erase ? kEraseSubcode : 0)};
    records.insert(records.end(), rows.begin(), rows.end());
    held.reset(mender.Merge(held.get(), kPage, 0, records.data(), int(records.size())));
  }
  // Line `row` (1 to 24) of the page file.
  std::string Line(int row, TPageTextMode mode = TPageTextMode::Czech) {
    const std::string text = RenderSubPage(held.get(), mode);
    size_t at = 0;
    for (int r = 1; r < row; ++r) at = text.find("\r\n", at) + 2;
    return text.substr(at, text.find("\r\n", at) - at);
  }

  pc::testing::VirtualMachine vm;  // subpages are stamped on its clock
  TReceptionMender mender;
  std::unique_ptr<TSubPage> held;
};

// Rows sent once stay until the page is erased, and then only the rows that were sent in
// the erasing reception remain.
TEST_F(ReceptionMender, RowsPersistUntilThePageIsErased) {
  Receive({Row(1, "one"), Row(2, "two"), Row(3, "three")});
  Receive({Row(1, "one"), Row(3, "three")});
  EXPECT_EQ(Line(2), Pad("two"));
  EXPECT_EQ(held->RowCount, 4);

  Receive({Row(1, "one"), Row(3, "three")}, /*erase=*/true);
  EXPECT_EQ(Line(1), Pad("one"));
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(Line(3), Pad("three"));

  // A row sent damaged in the erasing reception keeps its earlier characters.
  Receive({Row(1, "one"), Row(3, "three")});
  Receive({Damaged(1, "one", {0, 1})}, /*erase=*/true);
  EXPECT_EQ(Line(1), Pad("one"));
  EXPECT_EQ(Line(3), "");

  // The store no longer holding the subpage (its life ran out) starts the merge afresh.
  held.reset();
  Receive({Row(4, "four")});
  EXPECT_EQ(Line(1), "");
  EXPECT_EQ(Line(4), Pad("four"));
}

// A subpage not held, named by a header whose number was mended, may be a number that
// three wrong bits made up: it is filed when it comes again, with both receptions merged.
TEST_F(ReceptionMender, ANumberMendedFilesANewSubpageWhenItComesAgain) {
  const DecodedPacket header = PageHeader(kPage, kEraseSubcode);
  const DecodedPacket first[] = {header, Damaged(1, "one", {0})};
  EXPECT_EQ(mender.Merge(nullptr, kPage, 0, first, 2, /*numberSure=*/false), nullptr);
  const DecodedPacket again[] = {header, Damaged(1, "one", {1})};
  held.reset(mender.Merge(nullptr, kPage, 0, again, 2, /*numberSure=*/false));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Line(1), Pad("one"));
}

// Each case: receptions of row 1 one after another, and the line the file shows.
struct RowCase {
  const char* rule;
  std::vector<DecodedPacket> copies;
  std::string shown;
};

TEST_F(ReceptionMender, WeighsTheCopiesOfARow) {
  const std::string clean = "Arsenal 2 Chelsea 1";
  DecodedPacket twoBitsWrong = Row(1, clean);
  twoBitsWrong.Data[8] ^= 0x03;  // "2" becomes "1": passes the parity check
  const RowCase cases[] = {
      {"a damaged character never replaces a held one",
       {Row(1, clean), Damaged(1, clean, {0, 8, 9, 30}), Damaged(1, clean, {1, 2})},
       "Arsenal 2 Chelsea 1"},
      {"two damaged copies make the row where each is good",
       {Damaged(1, clean, {0, 1, 2, 3, 4, 5, 6}), Damaged(1, clean, {7, 8, 9, 20})},
       "Arsenal 2 Chelsea 1"},
      {"a position no good copy came to shows a space",
       {Damaged(1, clean, {2, 3}), Damaged(1, clean, {3, 4})},
       "Ars nal 2 Chelsea 1"},
      {"a clean row of a new version replaces the old one",
       {Row(1, clean), Row(1, clean), Row(1, "Arsenal 3 Spurs 0")},
       "Arsenal 3 Spurs 0"},
      {"a new version received damaged keeps the old characters only where it is damaged",
       {Row(1, clean), Row(1, clean), Damaged(1, "Leeds 0 Fulham 0", {1})},
       "Lreds 0 Fulham 0"},
      {"a character two bits off one held twice is not taken at once",
       {Row(1, clean), Row(1, clean), twoBitsWrong},
       "Arsenal 2 Chelsea 1"},
      {"but it is when it comes twice in a row",
       {Row(1, clean), Row(1, clean), twoBitsWrong, twoBitsWrong},
       "Arsenal 1 Chelsea 1"},
      {"and not when the held one came between",
       {Row(1, clean), Row(1, clean), twoBitsWrong, Row(1, clean), twoBitsWrong},
       "Arsenal 2 Chelsea 1"},
      {"a version seen before is merged with its own copies (a carousel of texts)",
       {Damaged(1, clean, {1}), Row(1, "Leeds 0 Fulham 0"), Damaged(1, clean, {2})},
       "Arsenal 2 Chelsea 1"},
      {"against a character held once, the newer copy wins",
       {twoBitsWrong, Row(1, clean)},
       "Arsenal 2 Chelsea 1"},
  };
  for (const RowCase& c : cases) {
    held.reset();
    for (const DecodedPacket& copy : c.copies) Receive({copy});
    EXPECT_EQ(Line(1), Pad(c.shown)) << c.rule;
  }
}

TEST_F(ReceptionMender, AGapIsAReplacementCharacterInUtf8) {
  Receive({Damaged(1, "abc", {1})});
  EXPECT_EQ(Line(1, TPageTextMode::Utf8),
            "a\xEF\xBF\xBD"
            "c" +
                std::string(37, ' '));
}

// A seeded reception of `rows` with each bit flipped at `rate`; two flips in one byte
// pass the parity check.
std::vector<DecodedPacket> Noisy(const std::vector<DecodedPacket>& rows, double rate,
                                 uint64_t& state) {
  std::vector<DecodedPacket> copies = rows;
  for (DecodedPacket& p : copies)
    for (uint8_t& byte : p.Data)
      for (int bit = 0; bit < 8; ++bit) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        if (double((z ^ (z >> 31)) >> 11) / 9007199254740992.0 < rate) byte ^= uint8_t(1 << bit);
      }
  return copies;
}

// The trap of careless merging: a page must not get worse the more often it is received.
// Sixty damaged receptions of a full page: after the first few it is whole, and stays so.
TEST_F(ReceptionMender, APageReceivedOftenStaysWhole) {
  std::vector<DecodedPacket> rows;
  for (int r = 1; r <= 24; ++r)
    rows.push_back(Row(r, "Row " + std::to_string(r) + ": the quick brown fox 0123456789"));
  std::vector<DecodedPacket> withHeader = {PageHeader(kPage)};
  withHeader.insert(withHeader.end(), rows.begin(), rows.end());
  TSubPage cleanPage(kPage, 0, int(withHeader.size()), withHeader.data());
  const std::string clean = RenderSubPage(&cleanPage);

  held.reset();
  uint64_t state = 26;
  int firstWhole = -1, damagedLater = 0;
  for (int reception = 1; reception <= 60; ++reception) {
    Receive(Noisy(rows, 2e-3, state), /*erase=*/true);
    const bool whole = RenderSubPage(held.get()) == clean;
    if (whole && firstWhole < 0) firstWhole = reception;
    if (!whole && firstWhole > 0) ++damagedLater;
  }
  EXPECT_GT(firstWhole, 0);
  EXPECT_LE(firstWhole, 4);
  EXPECT_EQ(damagedLater, 0);
}

}  // namespace
