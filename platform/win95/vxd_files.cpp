#include "win95/vxd_files.h"

#include <filesystem>

#include "pc/host_files.h"

namespace win95 {

std::optional<std::string> FindVxdFile(const std::string& name,
                                       const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    const std::string path = pc::FileInAnyCase(folder + "/" + name + ".vxd");
    // Whatever stands there under the name: its loader says when it is no file.
    std::error_code error;
    if (std::filesystem::exists(path, error)) return path;
  }
  return std::nullopt;
}

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : exe.parent_path().string();
}

}  // namespace win95
