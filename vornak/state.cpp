#include "state.h"

namespace vornak {

LibraryState& State() {
  static LibraryState state;
  return state;
}

}  // namespace vornak
