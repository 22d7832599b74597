/*
 * Keeps one maker per library in a fixed slot. Each Process runs every maker stored so far when it
 * is built, and destroys the data from the last slot back, so upper layers go before the layers
 * they use.
 */
#include "pc/process.h"

#include <atomic>
#include <string>

#include "pc/fatal.h"

namespace pc {
namespace {

// Constant-initialized, so registration works from any library's static objects.
std::atomic<LibraryDataMaker> g_makers[kLibraries] = {};

}  // namespace

void RegisterLibrary(Library library, LibraryDataMaker make) {
  // Release pairs with the acquire in the Process constructor, so a maker stored before a boot is
  // seen whole.
  g_makers[size_t(library)].store(make, std::memory_order_release);
}

Process::Process() {
  for (size_t i = 0; i < kLibraries; ++i)
    if (LibraryDataMaker make = g_makers[i].load(std::memory_order_acquire)) data_[i] = make();
}

Process::~Process() {
  for (size_t i = kLibraries; i-- > 0;) data_[i].reset();
}

void Process::Unregistered(Library library) {
  Fatal("library " + std::to_string(int(library)) +
        " has no data in this process: it was loaded after the machine booted");
}

}  // namespace pc
