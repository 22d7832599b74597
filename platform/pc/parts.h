// The parts a profile names (see pc/part.h): the operating system of Windows= and one part
// for each kind of section that brings one ([Card], [Air]).
#pragma once

#include <string>
#include <vector>

#include "pc/part.h"
#include "pc/profile.h"

namespace pc {

// Loads the libraries of the parts the profile names and returns their descriptions, the
// operating system first. A library that cannot be loaded fails the profile at the line
// that named it.
std::vector<PartDescription> LoadParts(const Profile& profile);

// The name of a part the profile does not name that reads `section` (and `key`, when
// given), for messages about a section or key this machine does not read; empty when
// none does. Loads the libraries of those parts, but boots none of them.
std::string PartElsewhere(const std::string& section, const std::string& key);

namespace testing {

// Makes `what` bring the part in the library at `library_path`: a section name ([what]
// and its numbered forms), or "Windows=NT" or "Windows=95" for the operating system. For
// tests of the machine with parts of their own.
void OfferPart(const std::string& what, const std::string& library_path);

}  // namespace testing
}  // namespace pc
