#include "win95/vxd_files.h"

#include <cctype>
#include <filesystem>

namespace win95 {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(uint8_t(c)));
  return text;
}

}  // namespace

std::optional<std::string> FindVxdFile(const std::string& name,
                                       const std::vector<std::string>& folders) {
  const std::string wanted = Lower(name + ".vxd");
  for (const std::string& folder : folders) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (Lower(entry.path().filename().string()) == wanted && entry.is_regular_file(error))
        return entry.path().string();
    }
  }
  return std::nullopt;
}

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : exe.parent_path().string();
}

}  // namespace win95
