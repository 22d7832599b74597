// Page files compared row by row: a row of text is the page it is on, its row number (1 to
// 24 within its subpage) and its line, so a row that moved to another subpage still counts
// as the same row. Blank lines are no rows of text.
#ifndef TESTS_E2E_PAGE_ROWS_H
#define TESTS_E2E_PAGE_ROWS_H

#include <map>
#include <set>
#include <string>
#include <tuple>

namespace teste2e {

using PageFiles = std::map<int, std::string>;
using TextRow = std::tuple<int, int, std::string>;

// Adds the rows of text of one page file to `rows`.
inline void AddRows(int page, const std::string& file, std::set<TextRow>& rows) {
  int line = 0;
  for (size_t at = 0; at < file.size(); ++line) {
    size_t end = file.find("\r\n", at);
    if (end == std::string::npos) end = file.size();
    const std::string text = file.substr(at, end - at);
    if (text.find_first_not_of(' ') != std::string::npos) rows.insert({page, line % 24 + 1, text});
    at = end + 2;
  }
}

inline std::set<TextRow> RowsOf(const PageFiles& files) {
  std::set<TextRow> rows;
  for (const auto& [page, file] : files) AddRows(page, file, rows);
  return rows;
}

// How the page files of a damaged reception compare with those of a clean one.
struct RowScore {
  size_t rows = 0;     // rows of text of the clean files
  size_t kept = 0;     // of them, found line for line in the damaged files
  size_t shown = 0;    // rows of text of the damaged files
  size_t foreign = 0;  // of them, texts the clean files never held on that row of that page
  double KeptShare() const { return rows ? double(kept) / double(rows) : 0; }
  double ForeignShare() const { return shown ? double(foreign) / double(shown) : 0; }
};

// `clean` are the clean files at the end, `everHeld` every row of text they held on the
// way (those at the end included).
inline RowScore Score(const PageFiles& clean, const std::set<TextRow>& everHeld,
                      const PageFiles& damaged) {
  const std::set<TextRow> want = RowsOf(clean), got = RowsOf(damaged);
  RowScore score;
  score.rows = want.size();
  score.shown = got.size();
  for (const TextRow& row : want) score.kept += got.count(row);
  for (const TextRow& row : got) score.foreign += !everHeld.count(row);
  return score;
}

}  // namespace teste2e

#endif
