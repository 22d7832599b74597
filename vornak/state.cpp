#include "state.h"

namespace vornak {

LibraryState g_state;

}  // namespace vornak
