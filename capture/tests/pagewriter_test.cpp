// The main window's page file writer on the built-in service: a folder that cannot be
// written and then can, pages that expire, files deleted by somebody else.
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "mainwindow_fixture.h"
#include "packets.h"
#include "pagetext.h"

namespace capturetest {
namespace {

constexpr int64_t kSecond = 1'000'000;

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

void TuneAway() {
  PostThreadMessageA(CaptureThread->ThreadID, WM_TUNE, 0, 100'000);
}

// While the folder is missing, "File Write Error" shows, Label3 stays on the page that
// failed and no other page is fetched. Once the folder is there, every page ends up in
// its file with its latest content, and nothing else is left in the folder.
TEST_F(MainWindowTest, FolderThatCannotBeWrittenHoldsTheWriterUntilItCan) {
  Boot({}, "[GENERAL]\nOUTPUTDIR=%PAGES%later/\n[VARS]\nFREQUENCE=49.75\n");
  TVornakMainForm* form = CreateWindows();
  RunUntil(pc::Now() + 3 * kSecond);
  ASSERT_NE(form->RetryPage, nullptr);
  const int failing = form->RetryPage->PageNumber;
  EXPECT_EQ(form->Label3->Caption.get(), IntToHex(failing, 3));
  EXPECT_EQ(form->paHeader->Caption.get(), "File Write Error");
  RunUntil(pc::Now() + 3 * kSecond);
  ASSERT_NE(form->RetryPage, nullptr);
  EXPECT_EQ(form->RetryPage->PageNumber, failing);
  EXPECT_EQ(form->Label3->Caption.get(), IntToHex(failing, 3));
  EXPECT_EQ(form->paHeader->Caption.get(), "File Write Error");

  const std::string folder = pages_ + "later/";
  std::filesystem::create_directory(folder);
  RunUntil(pc::Now() + 3 * kSecond);
  EXPECT_NE(form->paHeader->Caption.get(), "File Write Error");
  TuneAway();  // the pages stop changing; the writer catches up
  RunUntil(pc::Now() + 2 * kSecond);
  EXPECT_EQ(form->RetryPage, nullptr);

  TPages* store = CaptureThread->Pages;
  ASSERT_GT(store->Count, 5);
  std::set<std::string> expected;
  for (int i = 0; i < store->Count; ++i) {
    const std::string name = "CT1." + IntToHex(store->Page(i)->PageNumber, 3);
    expected.insert(name);
    EXPECT_EQ(ReadAll(folder + name), RenderPage(store->Page(i))) << name;
  }
  EXPECT_EQ(Listing(folder), expected);
}

// Pages not received for their page life expire and their files are deleted; files
// somebody deleted meanwhile count as deleted and hold nothing up.
TEST_F(MainWindowTest, ExpiredPagesLoseTheirFilesEvenWhenSomeAreGoneAlready) {
  Boot({}, "[GENERAL]\nOUTPUTDIR=%PAGES%\nPAGELIFE=0:0:5\n[VARS]\nFREQUENCE=49.75\n");
  TVornakMainForm* form = CreateWindows();
  RunUntil(pc::Now() + 4 * kSecond);
  const std::set<std::string> written = Listing(pages_);
  ASSERT_GT(written.size(), 5u);
  auto name = written.begin();
  for (int i = 0; i < 3; ++i, ++name) std::filesystem::remove(pages_ + *name);

  TuneAway();
  RunUntil(pc::Now() + 12 * kSecond);  // a purge comes every 10 s
  EXPECT_EQ(CaptureThread->Pages->Count, 0);
  EXPECT_EQ(form->RetryPage, nullptr);
  EXPECT_EQ(Listing(pages_), std::set<std::string>{});
}

// A change the file does not show (here the header's clock) leaves the file as it is; a
// file that no longer holds what was written, or a change it shows, is written again.
TEST_F(MainWindowTest, FileAlreadyHoldingThePageTextIsNotWrittenAgain) {
  Boot({}, "[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=100\n");
  TVornakMainForm* form = CreateWindows();
  auto snapshot = [](const std::string& clock, const std::string& text) {
    const DecodedPacket rows[] = {testpackets::Header(clock), testpackets::Row(1, text)};
    TPage* page = new TPage(0x7AB);
    page->InsertSorted(new TSubPage(0x7AB, 0, 2, rows));
    return page;
  };
  const std::string file = pages_ + "CT1.7AB";
  auto inode = [&] {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  form->StorePage(snapshot("12:00:00", "WEATHER"));
  const std::string text = ReadAll(file);
  ASSERT_EQ(text.substr(0, 9), "WEATHER  ");
  const auto written = inode();

  form->StorePage(snapshot("12:00:01", "WEATHER"));
  EXPECT_EQ(inode(), written);

  pc::testing::WriteFile(file, "changed by somebody");
  form->StorePage(snapshot("12:00:02", "WEATHER"));
  EXPECT_EQ(ReadAll(file), text);

  form->StorePage(snapshot("12:00:03", "SPORT"));
  EXPECT_EQ(ReadAll(file).substr(0, 7), "SPORT  ");
  EXPECT_EQ(form->RetryPage, nullptr);
}

// With HTML=1 every page file has its picture in CT1-pictures/, a folder made when it is
// missing: written with the file, again only when the picture changes (a colour alone
// counts), deleted with the file. The index lists every page by its first words, a
// reload of the browser later at the most.
TEST_F(MainWindowTest, PicturesFollowThePageFiles) {
  Boot({.air = ""}, "[GENERAL]\nOUTPUTDIR=%PAGES%\nHTML=1\n[VARS]\nFREQUENCE=100\n");
  TVornakMainForm* form = CreateWindows();
  auto snapshot = [](int page, int colour, const std::string& text) {
    std::vector<int> codes = {colour};
    codes.insert(codes.end(), text.begin(), text.end());
    const DecodedPacket rows[] = {testpackets::PageHeader(page), testpackets::Codes(3, codes)};
    TPage* snapshot = new TPage(page);
    snapshot->InsertSorted(new TSubPage(page, 0, 2, rows));
    return snapshot;
  };
  auto inode = [](const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  const std::string folder = pages_ + "CT1-pictures/";
  const std::string picture = folder + "7AB.html", index = folder + "index.html";
  ASSERT_FALSE(std::filesystem::exists(folder));

  form->StorePage(snapshot(0x7AB, 0x07, "WEATHER"));
  form->StorePage(snapshot(0x100, 0x07, "<NEWS>"));
  EXPECT_NE(ReadAll(picture).find("<i>W</i><i>E</i>"), std::string::npos);
  // The index follows within a reload of the browser.
  RunUntil(pc::Now() + 6 * kSecond);
  std::string listed = ReadAll(index);
  EXPECT_NE(listed.find("<a href=\"7AB.html\">7AB</a></td><td class=\"w\">WEATHER<"),
            std::string::npos)
      << listed;
  EXPECT_LT(listed.find("100.html"), listed.find("7AB.html"));
  EXPECT_NE(listed.find("&lt;NEWS&gt;"), std::string::npos);
  const auto written = inode(picture);

  form->StorePage(snapshot(0x7AB, 0x07, "WEATHER"));
  EXPECT_EQ(inode(picture), written);
  form->StorePage(snapshot(0x7AB, 0x01, "WEATHER"));  // red: the page file stays as it is
  EXPECT_NE(inode(picture), written);
  EXPECT_NE(ReadAll(picture).find("<span class=\"f1 b0\"><i>W</i>"), std::string::npos);

  form->StorePage(snapshot(0x7AB, 0x01, "SPORT"));
  EXPECT_EQ(ReadAll(index), listed);  // not yet
  RunUntil(pc::Now() + 6 * kSecond);
  EXPECT_NE(ReadAll(index).find(">SPORT<"), std::string::npos);

  form->StorePage(new TPage(0x7AB));
  EXPECT_EQ(ReadAll(picture), "(none)");
  EXPECT_EQ(ReadAll(pages_ + "CT1.7AB"), "(none)");
  RunUntil(pc::Now() + 6 * kSecond);
  EXPECT_EQ(ReadAll(index).find("7AB"), std::string::npos);
  EXPECT_EQ(Listing(folder), (std::set<std::string>{"100.html", "index.html"}));
  EXPECT_EQ(form->RetryPage, nullptr);
}

// Without HTML=1 nothing but the page files is written.
TEST_F(MainWindowTest, NoPicturesByDefault) {
  Boot({}, "[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=100\n");
  TVornakMainForm* form = CreateWindows();
  const DecodedPacket rows[] = {testpackets::PageHeader(0x100), testpackets::Row(1, "NEWS")};
  TPage* snapshot = new TPage(0x100);
  snapshot->InsertSorted(new TSubPage(0x100, 0, 2, rows));
  form->StorePage(snapshot);
  EXPECT_EQ(Listing(pages_), std::set<std::string>{"CT1.100"});
}

}  // namespace
}  // namespace capturetest
