#include "win32/process.h"

#include <memory>

#include "pc/machine.h"

namespace win32::detail {
namespace {

// Made as kernel32 loads, before the program can boot a machine.
[[maybe_unused]] const bool g_registered = [] {
  pc::RegisterLibrary(pc::Library::Kernel32,
                      [] { return std::unique_ptr<pc::LibraryData>(std::make_unique<Process>()); });
  return true;
}();

}  // namespace

Process& TheProcess() {
  return pc::Machine::Get().process().Data<Process>(pc::Library::Kernel32);
}

}  // namespace win32::detail
