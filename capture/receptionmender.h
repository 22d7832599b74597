// Merges the receptions of each subpage, for reception that damages characters: every
// reception is merged into what is held for its subpage instead of replacing it, row by
// row (mendedrow.h).
// - A row not received this time keeps what is held, unless the reception's header has
//   the erase bit C4 set: then the rows it did not bring are blank, as the standard says
//   (EN 300 706, 9.3.1.3). Rows it brought keep their good characters either way.
// - The page store's version of the subpage is the base: when the store holds none (it
//   never had one, or the page life ran out), the merge starts afresh.
// - A subpage the store does not hold, named by a header whose number had a wrong bit, is
//   filed only when it comes again: three wrong bits in a digit are mended into another
//   number, and would otherwise file a page that was never sent.
// Only rows 1 to 24 are merged and filed; rows 26 and 27 are not shown in page files and
// carry no parity to mend them by.
#ifndef CAPTURE_RECEPTIONMENDER_H
#define CAPTURE_RECEPTIONMENDER_H

#include <array>
#include <map>
#include <memory>
#include <utility>

#include <vornak.h>

#include "mendedrow.h"
#include "pagestore.h"

class TReceptionMender {
 public:
  // One reception: records[0] its header, records[1 to count - 1] its packets as they
  // came; `numberSure` when the header's number came without a wrong bit. `held` is what
  // the store holds for the subpage, or null. Returns the merged subpage (the caller's):
  // the header, then the rows held, by row number; null when it is not to be filed yet.
  TSubPage* Merge(const TSubPage* held, int pageNumber, int subPageNumber,
                  const DecodedPacket* records, int count, bool numberSure = true);
  // Forgets the subpages the store no longer holds (not those waiting to be filed).
  void ForgetMissing(TPages* store);
  size_t Count() const { return subPages_.size(); }

 private:
  static constexpr int kTextRows = 24;
  struct MendedSubPage {
    std::array<TMendedRow, kTextRows + 1> rows;  // by row number; 0 unused
    bool filed = false;                          // false: waits to come again
  };
  static void Seed(MendedSubPage& mended, const TSubPage& held);

  std::map<std::pair<int, int>, std::unique_ptr<MendedSubPage>> subPages_;
};

#endif
