// A part of the emulated PC that lives in a shared library of its own: the NT kernel, the
// Windows 95 VMM, the card, the air. The machine loads a part's library when its profile
// names the part (Windows= names the operating system, each [Card] a card, [Air] the air)
// and calls the library's one entry point, PC_PART_ENTRY, which describes the part: the
// profile sections and keys it reads, and how it boots and shuts down. Nothing of a part
// happens before that call.
//
//   PC_PART_ENTRY(pc::PartDescription* part) {
//     part->name = "card";
//     part->order = pc::kOrderHardware;
//     part->sections.push_back({"Card", /*numbered=*/true});
//     part->keys.push_back({"Card", "Base", pc::ValueKind::Integer});
//     part->boot = [](pc::Machine& machine) { ... };
//   }
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pc/profile.h"

namespace pc {

class Machine;

// Boot runs in ascending order (what the antenna receives, then hardware, then the
// operating system); shutdown in reverse.
enum PartOrder { kOrderAir = 50, kOrderHardware = 100, kOrderOs = 200 };

struct PartDescription {
  std::string name;  // for messages
  int order = kOrderHardware;
  std::vector<ProfileSection> sections;  // the sections the part owns
  std::vector<ProfileKey> keys;          // the keys it reads, in its sections or others'
  std::function<void(Machine&)> boot;
  std::function<void(Machine&)> shutdown;
};

}  // namespace pc

#define PC_PART_ENTRY_SYMBOL "EmulatedPartEntry"
#define PC_PART_ENTRY extern "C" __attribute__((visibility("default"))) void EmulatedPartEntry

using PcPartEntry = void (*)(pc::PartDescription* part);
