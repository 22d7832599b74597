// Where a Windows file name of a program lies on the host.
#pragma once

#include <string>

namespace vcl {

// The name with '\' turned into '/', found in any case of its letters, as kernel32 finds
// it; "C:" drives are not supported. For the look at what stands there before a file is
// opened, and for messages.
std::string HostPath(const std::string& fileName);
// The absolute form of a name, for messages that quote the full path.
std::string FullPath(const std::string& fileName);

}  // namespace vcl
