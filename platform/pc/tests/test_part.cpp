// A part of the machine for the machine's own tests, built twice under different names
// and orders (PART_NAME, PART_ORDER). It reads Log= in its section and appends there what
// happens to it, so that the test can see boot and shutdown from outside the library.
#include <fstream>
#include <memory>
#include <string>

#include "pc/machine.h"
#include "pc/part.h"

namespace {

void Note(pc::Machine& machine, const std::string& what) {
  for (const pc::IniSection* section : machine.profile().SectionsNamed(PART_NAME)) {
    const std::string log = machine.profile().Get(section->name, "Log");
    if (!log.empty()) std::ofstream(machine.profile().Resolve(log), std::ios::app) << what << "\n";
  }
}

const pc::PartKind kKind{PART_NAME};

// Says its shutdown as it goes, with the machine it was booted on.
class TestPart : public pc::Part {
 public:
  explicit TestPart(pc::Machine& machine) : pc::Part(kKind), machine_(machine) {}
  ~TestPart() override { Note(machine_, std::string(PART_NAME) + " down"); }

 private:
  pc::Machine& machine_;
};

}  // namespace

PC_PART_ENTRY(pc::PartDescription* part) {
  part->name = PART_NAME;
  part->order = PART_ORDER;
  part->sections = {{PART_NAME, /*numbered=*/true}};
  part->keys = {{PART_NAME, "Log", pc::ValueKind::OutputFile}};
  part->boot = [](pc::Machine& machine) -> std::unique_ptr<pc::Part> {
    Note(machine, std::string(PART_NAME) + " up, " +
                      std::to_string(machine.profile().SectionsNamed(PART_NAME).size()));
    return std::make_unique<TestPart>(machine);
  };
}
