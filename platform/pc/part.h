// A part of the emulated PC that lives in a shared library of its own: the NT kernel, the
// Windows 95 VMM, the card, the air. The machine loads a part's library when its profile
// names the part (Windows= names the operating system, each [Card] a card, [Air] the air)
// and calls the library's one entry point, PC_PART_ENTRY, which describes the part: the
// profile sections and keys it reads, and how it boots. Nothing of a part happens before
// that call. Its boot returns the part's instance, which the machine owns: the instance's
// destructor is the part's shutdown, run in reverse order of boot.
//
//   PC_PART_ENTRY(pc::PartDescription* part) {
//     part->name = "card";
//     part->order = pc::kOrderHardware;
//     part->sections.push_back({"Card", /*numbered=*/true});
//     part->keys.push_back({"Card", "Base", pc::ValueKind::Integer});
//     part->boot = [](pc::Machine& machine) { return std::make_unique<Cards>(...); };
//   }
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/profile.h"

namespace pc {

class Machine;

// Boot runs in ascending order (what the antenna receives, then hardware, then the
// operating system); shutdown in reverse.
enum PartOrder { kOrderAir = 50, kOrderHardware = 100, kOrderOs = 200 };

// Tells a part's instances apart from other parts': each part's library has one of these,
// and finds its instance on the machine by the address of it (Machine::Find).
struct PartKind {
  const char* name;
};

// A booted part. It shuts down as it is destroyed.
class Part {
 public:
  explicit Part(const PartKind& kind) : kind_(&kind) {}
  virtual ~Part() = default;
  // Runs once the machine holds the instance, so that what the part starts here (threads,
  // drivers) finds it on the machine.
  virtual void Start() {}
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;
  const PartKind& kind() const { return *kind_; }

 private:
  const PartKind* kind_;
};

struct PartDescription {
  std::string name;  // for messages
  int order = kOrderHardware;
  std::vector<ProfileSection> sections;  // the sections the part owns
  std::vector<ProfileKey> keys;          // the keys it reads, in its sections or others'
  // Brings the part up; nullptr when the part has nothing to keep for this machine.
  std::function<std::unique_ptr<Part>(Machine&)> boot;
};

}  // namespace pc

#define PC_PART_ENTRY_SYMBOL "EmulatedPartEntry"
#define PC_PART_ENTRY extern "C" __attribute__((visibility("default"))) void EmulatedPartEntry

using PcPartEntry = void (*)(pc::PartDescription* part);
