// Files of the emulated PC on the host. Windows finds a file whatever the case of its
// name; the host's file system does not, so every stand-in and program that opens a file
// goes through FileInAnyCase.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The host path of `path` (a host path, '/' between folders): the path itself when it
// exists, else each folder and the file name matched without regard to case, in order.
// From the first part that matches nothing on, the rest stays as given, so that a file
// about to be created keeps its name.
std::string FileInAnyCase(const std::string& path);

// `path` as its folder ("" for the current one) and the name in it; false when its last
// part is no name ("", "." or "..").
bool FolderAndName(const std::string& path, std::string* folder, std::string* name);

// A Windows path with each backslash turned into the host's '/', the case as given.
std::string SlashedPath(std::string windowsPath);

// Whether `path` can be read as a file of at most `limit` bytes, checked before it is
// opened, so that a FIFO cannot block the reader and a device or a huge file cannot feed it
// without end: empty when it can (or when nothing is there: a missing file is its
// reader's to report), else what stands there, for a message after "PATH: " ("a FIFO, not
// a file", "a folder, not a file", "a device, not a file", "25769803776 bytes, more than
// such a file can be (at most 16777216)").
std::string NotAFile(const std::string& path, uint64_t limit);

// Text files of the machine (profile, registry, a program's settings, tables) are never
// this long; a file that is was not meant.
inline constexpr uint64_t kTextFileLimit = 16u << 20;

}  // namespace pc
