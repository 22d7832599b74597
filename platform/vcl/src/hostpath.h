// Where a Windows file name of a program lies on the host.
#pragma once

#include <string>

namespace vcl {

// The name with '\' turned into '/', found in any case of its letters; "C:" drives are
// not supported.
std::string HostPath(const std::string& fileName);
// The absolute form of a name, for messages that quote the full path.
std::string FullPath(const std::string& fileName);
// The same for a name whose host path was just looked up.
std::string FullHostPath(const std::string& hostPath, const std::string& fileName);

}  // namespace vcl
