/*
 * Builds the page list a fixed programme sends. The loader takes each regular file in a folder
 * whose extension is .tti in any letter case, sorts the paths, and parses each file. Failures are
 * collected as messages rather than ending the load; only a missing folder, a listing error or a
 * folder with no good page fails.
 */
#include "air/programme.h"

#include <algorithm>
#include <filesystem>

namespace air {

FixedProgramme::FixedProgramme(std::string name, int nationalOption, PageList pages)
    : name_(std::move(name)), nationalOption_(nationalOption), pages_(std::move(pages)) {
  // Stable, so pages with the same number keep the order they were given in, which for a loaded
  // folder is path order.
  std::stable_sort(pages_.begin(), pages_.end(),
                   [](const auto& a, const auto& b) { return a->number < b->number; });
}

Result<PageList> LoadTtiFolder(const std::string& folder, std::vector<std::string>& skipped) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return Result<PageList>::Fail(folder + ": no such folder of page files");
  std::vector<fs::path> files;
  // On a listing error the iterator ends and ec is set. The check after the loop catches it.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (entry.is_regular_file() && ext == ".tti") files.push_back(entry.path());
  }
  if (ec) return Result<PageList>::Fail(folder + ": " + ec.message());
  // Sorting makes the load order independent of the order the directory lists its files.
  std::sort(files.begin(), files.end());
  PageList pages;
  for (const auto& file : files) {
    auto page = LoadTti(file.string());
    if (page)
      pages.push_back(std::make_shared<const TtiPage>(std::move(page.value())));
    else
      skipped.push_back(page.error());
  }
  if (pages.empty()) return Result<PageList>::Fail(folder + ": no page file that can be sent");
  return pages;
}

}  // namespace air
