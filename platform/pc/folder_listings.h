// Listings of the folders a program creates files in, remembered and kept current by the
// host kernel's notices of changes, so that asking for a name in any case does not read
// the whole folder each time (a page writer makes a new file every few milliseconds).
#pragma once

#include <optional>
#include <string>

namespace pc {

// The entry of the host folder `folder` ("" is the current one) named `name` in any case,
// from the folder's remembered listing: "" when there is none. Nothing when the listing
// cannot tell: the folder cannot be watched or read, or several entries match (the
// folder's own order picks one of them).
std::optional<std::string> ListedEntryInAnyCase(const std::string& folder, const std::string& name);

// The same from a listing already remembered, without reading a folder anew; `name` itself
// when an entry has it as given. Nothing when no listing of `folder` is remembered.
std::optional<std::string> KnownEntryInAnyCase(const std::string& folder, const std::string& name);

// Says that this process is about to exchange the entries `a` and `b` of the host folder
// `folder` in one step (empty names: it did not after all), so that the folder's notices of
// it are told from two renames without a look at the folder.
void ExpectExchange(const std::string& folder, const std::string& a, const std::string& b);

}  // namespace pc
