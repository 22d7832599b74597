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
#include "win32/window.h"

namespace capturetest {
namespace {

constexpr int64_t kSecond = 1'000'000;

// What the folder holds besides the running window's lock file, which is there as long as
// the window is.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  names.erase("CT1-running.lock");
  return names;
}

void TuneAway() {
  PostThreadMessageA(CaptureThread->ThreadID, WM_TUNE, 0, 100'000);
}

// Every page of the store is in its file with its latest content, and nothing else is in
// the folder.
void ExpectFolderHoldsTheStore(const std::string& folder) {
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

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

using ostreltest::Family;

class MainWindowOn : public MainWindowTest, public ::testing::WithParamInterface<Family> {};

INSTANTIATE_TEST_SUITE_P(Writer, MainWindowOn, ::testing::Values(Family::Nt, Family::Win95),
                         [](const auto& info) { return ostreltest::FamilyName(info.param); });

// While the folder is missing, "File Write Error" shows, Label3 stays on the page that
// failed, no other page is fetched, and the output says once which file failed and why.
// Once the folder is there, every page ends up in its file with its latest content, and
// nothing else is left in the folder: on NT, and on 95, which cannot rename over a file.
TEST_P(MainWindowOn, FolderThatCannotBeWrittenHoldsTheWriterUntilItCan) {
  Boot({.family = GetParam()}, "[GENERAL]\nOUTPUTDIR=%PAGES%later/\n[VARS]\nFREQUENCE=49.75\n");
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
  const std::string said = "Cannot write " + pages_ + "later/CT1." + IntToHex(failing, 3) +
                           ": The system cannot find the path specified.";
  EXPECT_EQ(Occurrences(out_.str(), said), 1u) << out_.str();
  EXPECT_EQ(Occurrences(out_.str(), "Cannot write"), 1u) << out_.str();

  const std::string folder = pages_ + "later/";
  std::filesystem::create_directory(folder);
  RunUntil(pc::Now() + 3 * kSecond);
  EXPECT_NE(form->paHeader->Caption.get(), "File Write Error");
  TuneAway();  // the pages stop changing; the writer catches up
  RunUntil(pc::Now() + 2 * kSecond);
  EXPECT_EQ(form->RetryPage, nullptr);
  ExpectFolderHoldsTheStore(folder);

  // A new run of failures is told again.
  std::filesystem::remove_all(folder);
  PostThreadMessageA(CaptureThread->ThreadID, WM_TUNE, 0, 49'750);
  RunUntil(pc::Now() + 4 * kSecond);
  EXPECT_EQ(Occurrences(out_.str(), "Cannot write"), 2u) << out_.str();
}

// A request to the capture thread or its answer lost on the way holds the writer only
// for a few ticks: it takes what the answer left and asks again, and every page still
// ends up in its file.
TEST_F(MainWindowTest, LostRequestOrAnswerHoldsTheWriterOnlyForAMoment) {
  for (const UINT lost : {UINT{WM_GETPAGE}, UINT{WM_PAGE}}) {
    SCOPED_TRACE(lost == WM_PAGE ? "WM_PAGE" : "WM_GETPAGE");
    Boot();
    TVornakMainForm* form = CreateWindows();
    RunUntil(pc::Now() + 3 * kSecond);
    win32::LosePostedMessages(lost, 1);
    RunUntil(pc::Now() + 4 * kSecond);
    ASSERT_EQ(win32::LostMessageCount(), 1);
    TuneAway();
    RunUntil(pc::Now() + 3 * kSecond);
    EXPECT_EQ(form->RetryPage, nullptr);
    EXPECT_EQ(CaptureThread->Handover.load(), nullptr);
    ExpectFolderHoldsTheStore(pages_);
    EXPECT_EQ(Occurrences(out_.str(), "does not answer"), 0u) << out_.str();
  }
}

// A capture thread that no longer answers is told once; the window keeps asking, and
// once answers come again the writer catches up.
TEST_F(MainWindowTest, ThreadThatStopsAnsweringIsToldOnceAndAskedOnward) {
  Boot();
  CreateWindows();
  RunUntil(pc::Now() + 3 * kSecond);
  win32::LosePostedMessages(WM_GETPAGE, -1);
  RunUntil(pc::Now() + 20 * kSecond);
  const int lost = win32::LostMessageCount();
  EXPECT_GT(lost, 6);
  EXPECT_EQ(Occurrences(out_.str(), "The capture thread does not answer"), 1u) << out_.str();

  win32::LosePostedMessages(WM_GETPAGE, 0);
  TuneAway();
  RunUntil(pc::Now() + 5 * kSecond);
  EXPECT_EQ(win32::LostMessageCount(), lost);
  ExpectFolderHoldsTheStore(pages_);
}

// Pending files of this prefix that a killed run left behind go at start; another
// prefix's stay.
TEST_F(MainWindowTest, StartRemovesThisPrefixsLeftoversOnly) {
  Boot({}, "[GENERAL]\nOUTPUTDIR=%PAGES%\n[VARS]\nFREQUENCE=100\n");
  pc::testing::WriteFile(pages_ + "~CT1.100.tmp", "half a page");
  pc::testing::WriteFile(pages_ + "~CT2.100.tmp", "another program's");
  CreateWindows();
  EXPECT_EQ(Listing(pages_), std::set<std::string>{"~CT2.100.tmp"});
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
