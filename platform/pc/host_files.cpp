#include "pc/host_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include "pc/ini_file.h"

namespace pc {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The entry of `folder` named `name` in any case; empty when there is none. Several names
// that differ in case only: the first the folder lists (Windows would allow one of them).
std::string EntryInAnyCase(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return "";
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (EqualNoCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string FileInAnyCase(const std::string& path) {
  // The usual case costs one look: the name is right.
  if (path.empty() || Exists(path)) return path;
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return path;
  std::string folder;
  if (slash != std::string::npos) {
    folder = slash == 0 ? "/" : FileInAnyCase(trimmed.substr(0, slash));
    if (!Exists(folder)) return folder + "/" + name;
  }
  std::string match = EntryInAnyCase(folder, name);
  if (match.empty()) match = name;
  if (folder.empty()) return match;
  return folder == "/" ? "/" + match : folder + "/" + match;
}

}  // namespace pc
