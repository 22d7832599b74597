// The pages a serial-mode service has on air, as they stand at a given moment.
#pragma once

#include "air/source.h"
#include "air/tti.h"

#include <memory>
#include <string>
#include <vector>

namespace air {

using PageList = std::vector<std::shared_ptr<const TtiPage>>;

class Programme {
 public:
  virtual ~Programme() = default;
  // Service name for the header row, in 7-bit codes.
  virtual std::string Name() const = 0;
  // National option of the header row and the time-filling headers.
  virtual int NationalOption() const = 0;
  // The pages to send in the next cycle, in the order to send them.
  virtual PageList PagesOnAir(const FieldTime& t) = 0;
};

// A fixed set of pages, sent in page-number order.
class FixedProgramme : public Programme {
 public:
  FixedProgramme(std::string name, int nationalOption, PageList pages);
  std::string Name() const override { return name_; }
  int NationalOption() const override { return nationalOption_; }
  PageList PagesOnAir(const FieldTime&) override { return pages_; }

 private:
  std::string name_;
  int nationalOption_;
  PageList pages_;
};

// Every *.tti file of a folder. A file that does not parse is left out, and its message
// ("file:line: what") goes to `skipped`; a missing folder or one without a single good
// page is an error.
Result<PageList> LoadTtiFolder(const std::string& folder, std::vector<std::string>& skipped);

}  // namespace air
