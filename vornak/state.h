// The library's one process-wide state. All of it is zero when the library is loaded.
// The library takes no locks: its callers make no two calls into it at the same time.
#pragma once

namespace vornak {

struct LibraryState {
  bool pageNumInHex = false;  // page-number form: false decimal, true hexadecimal
};

LibraryState& State();

}  // namespace vornak
