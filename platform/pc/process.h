// The program's process on the emulated PC. Windows gives every process its own copy of a
// library's data; here each user-mode library (kernel32, the class library) registers how
// its data is made as it loads, and the machine builds the process with all of them at
// boot. The data go with the machine, in reverse order of the libraries.
#pragma once

#include <cstddef>
#include <memory>

namespace pc {

// What one library keeps for the process.
class LibraryData {
 public:
  virtual ~LibraryData() = default;
};

// The libraries with data of their own, lower layers first.
enum class Library { Kernel32, ClassLibrary };
inline constexpr size_t kLibraries = 2;

using LibraryDataMaker = std::unique_ptr<LibraryData> (*)();

// Called once by each library as it loads, before any machine of the program boots.
void RegisterLibrary(Library library, LibraryDataMaker make);

class Process {
 public:
  Process();   // with the data of every library registered
  ~Process();  // upper layers first
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The library's data; T is the type its maker made.
  template <class T>
  T& Data(Library library) {
    LibraryData* data = data_[size_t(library)].get();
    if (!data) [[unlikely]]
      Unregistered(library);
    return static_cast<T&>(*data);
  }

 private:
  [[noreturn]] static void Unregistered(Library library);
  std::unique_ptr<LibraryData> data_[kLibraries];
};

}  // namespace pc
