/*
 * Writes one HTML picture per stored page into a folder of its own and keeps what the index lists
 * about each. Store decodes every subpage into a grid and folds their digests into one per page.
 * When the written-files record says the file still holds that digest, it writes nothing;
 * otherwise it replaces the file, records the digest and size, and notes the page's first words
 * and the time. Remove drops both the file and the entry. The two index flags these set are read
 * by Tick and the destructor, which rebuild index.html whole from pictures_.
 */
#include "picturefolder.h"

#include <windows.h>

#include <vector>

#include <SysUtils.hpp>

#include "pagefile.h"
#include "pagegrid.h"
#include "pagepicture.h"

namespace {

// Now() counts in days, so differences of TDateTime are multiplied by this to get seconds.
constexpr double kSecondsPerDay = 86400.0;
// Times of changes alone are brought up to date this seldom: on a busy service some page
// changes every second, and the index names several hundred.
constexpr double kIndexTimesSeconds = 60;

// OUTPUTDIR's own separator, so that the names read as the user wrote the folder.
char SeparatorOf(const AnsiString& folder) {
  // An empty folder, or one ending in anything but '/', gets a backslash; "D:/ttx/" with prefix
  // CT1 gives "D:/ttx/CT1-pictures/".
  return !folder.empty() && folder.back() == '/' ? '/' : '\\';
}

// The first line of words of the page: rows 1 to 24 of its subpages in order.
AnsiString FirstWords(const std::vector<TPageGrid>& subPages) {
  for (const TPageGrid& grid : subPages) {
    // Row 0, the header, is left out, and covered rows are skipped; the first row with any words
    // wins, across subpages in their order, and a page with none gets an empty line.
    for (int r = 1; r < kGridRows; ++r) {
      if (grid.rows[r].covered) continue;
      AnsiString words = GridRowWords(grid.rows[r]);
      if (!words.empty()) return words;
    }
  }
  return "";
}

AnsiString TwoDigits(int n) {
  // Only the last two decimal digits show: 7 gives "07", and 123 gives "23".
  return AnsiString(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

// "2006-01-22 14:05:09"
AnsiString DateTimeText(TDateTime when) {
  int year, month, day, hour, min, sec, msec;
  DecodeDate(when, year, month, day);
  DecodeTime(when, hour, min, sec, msec);
  return IntToStr(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + " " + TwoDigits(hour) +
         ":" + TwoDigits(min) + ":" + TwoDigits(sec);
}

constexpr const char* kIndexStyle =
    "body{margin:8px;background:#333;color:#eee;font:14px sans-serif}"
    "a{color:#9cf}table{border-collapse:collapse}"
    "td,th{padding:2px 12px 2px 0;text-align:left;vertical-align:top}"
    "td.w{font-family:monospace;white-space:pre}";

}  // namespace

TPictureFolder::TPictureFolder(const AnsiString& outputDir, const AnsiString& prefix)
    : folder_(outputDir + prefix + "-pictures" + SeparatorOf(outputDir)), prefix_(prefix) {}

TPictureFolder::~TPictureFolder() {
  // WriteIndex swallows its own failure, so nothing is thrown from here.
  if (indexDue_ || indexOld_) WriteIndex();
}

AnsiString TPictureFolder::PictureFileName(int pageNumber) const {
  return folder_ + IntToHex(pageNumber, 3) + ".html";
}

bool TPictureFolder::Store(TPage* snapshot) {
  std::vector<TPageGrid> subPages;
  subPages.reserve(snapshot->Count);
  // Grid digests are folded in subpage order with factor 31, so the same grids in another order
  // differ: digests 5 then 7 give (0*31+5)*31+7 = 162.
  size_t digest = 0;
  for (int i = 0; i < snapshot->Count; ++i) {
    subPages.push_back(DecodeSubPage(*snapshot->SubPage(i)));
    digest = digest * 31 + GridDigest(subPages.back());
  }
  const int number = snapshot->PageNumber;
  const AnsiString fileName = PictureFileName(number);
  // A matching file means no write and no index change, and the caller sees false.
  if (written_.Unchanged(number, digest, fileName)) return false;

  const AnsiString html = PagePictureHtml(prefix_ + " " + IntToHex(number, 3), number, subPages);
  Replace(fileName, html);
  written_.Wrote(number, digest, html.size());
  AnsiString words = FirstWords(subPages);
  const auto known = pictures_.find(number);
  // Only a new page or changed first words make the index due at reload pace; a new time alone
  // only makes it old, for the slower minute pace.
  if (known == pictures_.end() || known->second.words != words) indexDue_ = true;
  pictures_[number] = {std::move(words), DateTimeText(Now())};
  indexOld_ = true;
  return true;
}

void TPictureFolder::Replace(const AnsiString& fileName, const AnsiString& html) {
  try {
    ReplacePageFile(fileName, html);
  } catch (const Exception&) {
    // The folder goes with its files: made when it is missing (again, when somebody
    // removed it).
    if (!CreateDirectoryA(folder_.c_str(), nullptr)) throw;
    ReplacePageFile(fileName, html);
  }
}

bool TPictureFolder::Remove(int pageNumber) {
  if (DeletePageFile(PictureFileName(pageNumber)) == PageFileDeletion::Failed) return false;
  written_.Forget(pageNumber);
  // The index becomes due only when the page was listed.
  if (pictures_.erase(pageNumber) != 0) indexDue_ = true;
  return true;
}

void TPictureFolder::Tick() {
  // indexWritten_ starts at 0, so the first age is huge and a due index is written at the first
  // tick.
  const double age = (static_cast<double>(Now()) - indexWritten_) * kSecondsPerDay;
  if ((indexDue_ && age >= kPictureReloadSeconds) || (indexOld_ && age >= kIndexTimesSeconds))
    WriteIndex();
}

void TPictureFolder::WriteIndex() {
  AnsiString html;
  // Room for the head plus about one row per page, so the appends seldom reallocate.
  html.reserve(2048 + pictures_.size() * 160);
  AppendDocumentHead(html, prefix_ + " pages", kIndexStyle);
  html += "<body><table>\n<tr><th>Page</th><th>First line</th><th>Changed</th></tr>\n";
  // pictures_ is keyed by page number, so the rows come in ascending page order.
  for (const auto& [number, picture] : pictures_) {
    const AnsiString page = IntToHex(number, 3);
    html += "<tr><td><a href=\"";
    html += page;
    html += ".html\">";
    html += page;
    html += "</a></td><td class=\"w\">";
    AppendHtmlEscaped(html, picture.words);
    html += "</td><td>";
    html += picture.changed;
    html += "</td></tr>\n";
  }
  html += "</table></body></html>\n";
  try {
    Replace(folder_ + "index.html", html);
  } catch (const Exception&) {
    return;  // the next storing tick tries again
  }
  // Flags and time change only after the file was replaced, so a failed write leaves them set for
  // the next tick.
  indexDue_ = false;
  indexOld_ = false;
  indexWritten_ = Now();
}
