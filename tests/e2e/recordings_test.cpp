// Broadcasts recorded off air, handed to the capture thread as recorded: services that
// send their magazines in parallel, and services that are not Czech.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "capture_rig.h"
#include "recording.h"
#include "window_player.h"

namespace {

// Every packet is queued at once; a second is enough for the window to start taking the
// snapshots, and the player takes the rest before it stops.
constexpr int64_t kPlayMs = 1000;

// The page files made from a whole recording, with the given settings.
struct Received {
  std::map<int, std::string> files;
  // Pages whose every row came from the page's own magazine.
  int ownRowsOnly = 0;
  int pages = 0;
};

Received Receive(const std::string& recording, TMagazineMode magazines, TPageTextMode text) {
  testcapture::Rig rig(magazines);
  EXPECT_GT(teste2e::QueueRecording(*rig.tele, std::string(E2E_TEST_DATA) + "/" + recording), 0u);
  teste2e::WindowPlayer player(rig.thread);
  player.text = text;
  player.Play(kPlayMs);
  Received received{player.files};
  for (const auto& [number, page] : player.pages) {
    bool own = true;
    for (int s = 0; s < page->Count; ++s)
      for (int r = 0; r < page->SubPage(s)->RowCount; ++r)
        own = own && page->SubPage(s)->Row(r)[kRowRunIn] == ((number >> 8) & 7);
    received.ownRowsOnly += own;
    ++received.pages;
  }
  return received;
}

// Every line of a page file is empty or 40 characters (UTF-8 sequences count as one).
bool LinesOfFortyCharacters(const std::string& file) {
  size_t characters = 0;
  for (size_t i = 0; i < file.size(); ++i) {
    if (file.compare(i, 2, "\r\n") == 0) {
      if (characters != 0 && characters != 40) return false;
      characters = 0;
      ++i;
    } else {
      characters += (static_cast<unsigned char>(file[i]) & 0xC0) != 0x80;
    }
  }
  return characters == 0;
}

bool Has(const std::map<int, std::string>& files, int page, const std::string& text) {
  return files.count(page) != 0 && files.at(page).find(text) != std::string::npos;
}

// The BBC sends its magazines in parallel: read serially, nearly every page is a mix of
// rows of several magazines; in auto mode (the service never sets C11) every page holds
// the rows of its own magazine only, and its story reads whole.
TEST(Recordings, ParallelServiceGivesEveryPageItsOwnRows) {
  const char* bbc = "bbc1-ceefax-2006-01-22.t42";
  const Received serial = Receive(bbc, TMagazineMode::Serial, TPageTextMode::Czech);
  const Received automatic = Receive(bbc, TMagazineMode::Auto, TPageTextMode::Utf8);

  EXPECT_GT(automatic.pages, 350);
  EXPECT_EQ(automatic.ownRowsOnly, automatic.pages);
  EXPECT_LT(serial.ownRowsOnly, serial.pages / 10);

  const std::string story =
      " Lib Dems focus on Oaten fall-out       \r\n"
      " Liberal Democrats are assessing the    \r\n"
      " damage caused by Mark Oaten's          \r\n";
  EXPECT_TRUE(Has(automatic.files, 0x104, story));
  EXPECT_FALSE(Has(serial.files, 0x104, story));
  for (const auto& [number, file] : automatic.files)
    EXPECT_TRUE(LinesOfFortyCharacters(file)) << std::hex << "page " << number;
}

// ARTE names the French option in its headers: in UTF-8 its accents come out as sent,
// where the Czech table of the default writes other letters in their place. It sends its
// magazines serially, and says so, so auto mode files what serial mode does.
TEST(Recordings, Utf8WritesTheNationalOptionOfTheService) {
  const char* arte = "arte-tnt-dvbt-teletext.t42";
  const Received czech = Receive(arte, TMagazineMode::Serial, TPageTextMode::Czech);
  const Received utf8 = Receive(arte, TMagazineMode::Serial, TPageTextMode::Utf8);

  EXPECT_TRUE(Has(utf8.files, 0x101, "Sous-titrage français"));
  EXPECT_TRUE(Has(czech.files, 0x101,
                  "Sous-titrage fran\x9A"
                  "ais"));  // s caron
  EXPECT_TRUE(Has(utf8.files, 0x102, "Véronique Cayla"));
  EXPECT_TRUE(Has(czech.files, 0x102, "V#ronique Cayla"));
  EXPECT_EQ(utf8.pages, czech.pages);
  EXPECT_EQ(Receive(arte, TMagazineMode::Auto, TPageTextMode::Utf8).files, utf8.files);
  for (const auto& [number, file] : utf8.files)
    EXPECT_TRUE(LinesOfFortyCharacters(file)) << std::hex << "page " << number;
}

}  // namespace
