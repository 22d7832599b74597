// Where the 95 family finds a dynamically loaded virtual device: NAME.vxd, in any case of
// letters, first in the program's folder and then in the system folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace win95 {

// The path of the first entry named NAME.vxd (letters compared without case) in the
// folders, in order; nullopt when none has one.
std::optional<std::string> FindVxdFile(const std::string& name,
                                       const std::vector<std::string>& folders);

// The folder of the running program.
std::string ProgramFolder();

}  // namespace win95
