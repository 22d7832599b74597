// Files of the emulated PC on the host. Windows finds a file whatever the case of its
// name; the host's file system does not, so every stand-in and program that opens a file
// goes through FileInAnyCase.
#pragma once

#include <string>

namespace pc {

// The host path of `path` (a host path, '/' between folders): the path itself when it
// exists, else each folder and the file name matched without regard to case, in order.
// From the first part that matches nothing on, the rest stays as given, so that a file
// about to be created keeps its name.
std::string FileInAnyCase(const std::string& path);

// A Windows path with each backslash turned into the host's '/', the case as given.
std::string SlashedPath(std::string windowsPath);

}  // namespace pc
