#include "pc/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "pc/folder_listings.h"
#include "pc/ini_file.h"

namespace pc {
namespace {

// A name with more letters than this is looked up in its folder's listing: asking for
// every mix of upper and lower case would take more calls than reading a page folder.
constexpr size_t kMostLettersToTry = 6;

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The folder for a look-up of its entries, as opendir opens it; -1 when it cannot be read.
int OpenFolder(const std::string& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The entry of the open folder `dir` named `name` in any case, found by asking for each
// mix of cases of its letters: "" when there is none. Nothing when this cannot tell
// what the listing would: several entries match (the listing's order picks one), or the
// folder refuses a look-up.
std::optional<std::string> TryEachCase(int dir, const std::string& name) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < name.size(); ++i) {
    // Other bytes fold as the C library's case rules say; names of ours are plain ASCII.
    if (static_cast<unsigned char>(name[i]) >= 0x80 || name[i] == '\0') return std::nullopt;
    if (IsAsciiLetter(name[i])) letters.push_back(i);
  }
  if (letters.size() > kMostLettersToTry) return std::nullopt;
  std::string variant = name;
  std::string found;
  for (unsigned mix = 0; mix < 1u << letters.size(); ++mix) {
    for (size_t bit = 0; bit < letters.size(); ++bit) {
      const char c = name[letters[bit]];
      variant[letters[bit]] = static_cast<char>(mix >> bit & 1 ? c & ~0x20 : c | 0x20);
    }
    struct stat info;
    // Not following links: the listing names a link whether or not it leads anywhere.
    if (::fstatat(dir, variant.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return std::nullopt;
    }
    if (!found.empty()) return std::nullopt;
    found = variant;
  }
  return found;
}

// The entry of the open folder `dir` named `name` in any case; empty when there is none.
// Several names that differ in case only: the first the folder lists (Windows would allow
// one of them). Closes `dir`.
std::string EntryInAnyCase(int dir, const std::string& name) {
  if (std::optional<std::string> found = TryEachCase(dir, name)) {
    ::close(dir);
    return *found;
  }
  DIR* listing = ::fdopendir(dir);
  if (!listing) {
    ::close(dir);
    return "";
  }
  std::string found;
  while (const dirent* entry = ::readdir(listing)) {
    if (EqualNoCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The host path of `path`, which is not there as named (FileInAnyCase).
std::string MissingInAnyCase(const std::string& path) {
  std::string folder, name;
  if (!FolderAndName(path, &folder, &name)) return path;
  // A file about to be made lies in a folder that is there as named: its remembered
  // listing, or opening it, is the only look the folder needs.
  std::optional<std::string> match = ListedEntryInAnyCase(folder, name);
  int dir = match ? -1 : OpenFolder(folder);
  if (!match && dir < 0 && !folder.empty() && folder != "/") {
    folder = errno == ENOENT ? MissingInAnyCase(folder) : FileInAnyCase(folder);
    match = ListedEntryInAnyCase(folder, name);
    if (!match) dir = OpenFolder(folder);
  }
  if (!match) match = dir < 0 ? "" : EntryInAnyCase(dir, name);
  if (match->empty()) match = name;
  return Joined(folder, *match);
}

}  // namespace

std::string FileInAnyCase(const std::string& path) {
  if (path.empty()) return path;
  // In a folder whose listing is kept (one a program makes files in), the listing answers
  // for the name as given as well: a file about to be made costs no look of its own.
  std::string folder, name;
  if (path.back() != '/' && FolderAndName(path, &folder, &name)) {
    if (std::optional<std::string> known = KnownEntryInAnyCase(folder, name))
      return known->empty() || *known == name ? path : Joined(folder, *known);
  }
  // Elsewhere the usual case costs one look: the name is right.
  if (Exists(path)) return path;
  return MissingInAnyCase(path);
}

bool FolderAndName(const std::string& path, std::string* folder, std::string* name) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  *name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (name->empty() || *name == "." || *name == "..") return false;
  *folder = slash == std::string::npos ? "" : slash == 0 ? "/" : trimmed.substr(0, slash);
  return true;
}

std::string SlashedPath(std::string windowsPath) {
  for (char& c : windowsPath)
    if (c == '\\') c = '/';
  return windowsPath;
}

std::string NotAFile(const std::string& path, uint64_t limit) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return "";
  if (S_ISDIR(info.st_mode)) return "a folder, not a file";
  if (S_ISFIFO(info.st_mode)) return "a FIFO, not a file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device, not a file";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (uint64_t(info.st_size) > limit)
    return std::to_string(info.st_size) + " bytes, more than such a file can be (at most " +
           std::to_string(limit) + ")";
  return "";
}

}  // namespace pc
