#include "win95/vmm.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "pc/host_files.h"
#include "pc/machine.h"
#include "pc/part.h"
#include "win95/vxd_files.h"
#include "win95/vxd_image.h"

namespace win95 {
namespace {

const pc::PartKind kVmm{"vmm95"};

// The loaded devices of one machine, by the channel of their card. The bus's interrupt
// controller and the device resolver share them, so that a call already on its way as the
// VMM shuts down still finds them.
struct LoadedDevices {
  std::mutex mu;
  std::map<int, std::shared_ptr<VornakVxd>> loaded;
};

// The VMM takes the machine's interrupts and serves its device names while it runs.
class Vmm : public pc::Part {
 public:
  explicit Vmm(pc::IsaBus& bus) : pc::Part(kVmm), bus_(bus) {}
  ~Vmm() override;
  void Start() override;

  const std::shared_ptr<LoadedDevices> devices = std::make_shared<LoadedDevices>();

 private:
  pc::IsaBus& bus_;
};

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(uint8_t(c)));
  return text;
}

// Sends an interrupt of `line` to the devices whose card uses it.
void DispatchInterrupt(LoadedDevices& devices, int line) {
  std::vector<std::shared_ptr<VornakVxd>> targets;
  {
    std::lock_guard<std::mutex> guard(devices.mu);
    for (auto& [channel, vxd] : devices.loaded)
      if (vxd->irq() == line) targets.push_back(vxd);
  }
  for (auto& vxd : targets) vxd->Interrupt();
}

// Where the card of this channel sits on the bus: the card whose profile section says
// Channel= this channel (0 when it says nothing); nothing when no card has the channel.
std::optional<pc::IsaCardPlace> CardOfChannel(int channel) {
  pc::Machine& machine = pc::Machine::Get();
  for (const auto& [section, place] : machine.bus().Cards()) {
    const std::string value = machine.profile().Get(section, "Channel", "0");
    if (pc::ParseInteger(value) == channel) return place;
  }
  return std::nullopt;
}

// Loads NAME.vxd, or finds it loaded. nullptr when there is no image of that name that
// agrees with it: the program sees a device that does not exist.
// A device that does not load is said on stderr, as the loader would log it.
std::shared_ptr<VornakVxd> NotLoaded(const std::string& name, const std::string& why) {
  std::fprintf(stderr, "the virtual device %s did not load: %s\n", Upper(name).c_str(),
               why.c_str());
  return nullptr;
}

constexpr uint64_t kLargestVxdImage = 1u << 20;

std::shared_ptr<VornakVxd> Load(LoadedDevices& devices, const std::string& name) {
  const pc::Machine& machine = pc::Machine::Get();
  const std::string program = ProgramFolder(), system = machine.profile().system_dir();
  const auto path = FindVxdFile(name, {program, system});
  if (!path) return NotLoaded(name, "no file " + name + ".vxd in " + program + " or " + system);
  // A device image is some kilobytes; a folder, a FIFO, a device or a huge file is no
  // image.
  if (const std::string problem = pc::NotAFile(*path, kLargestVxdImage); !problem.empty())
    return NotLoaded(name, *path + ": " + problem);
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return NotLoaded(name, *path + " cannot be read");
  std::string why;
  const std::optional<VxdIdentity> identity = ReadVxdImage(bytes.str(), &why);
  if (!identity) return NotLoaded(name, *path + " is not a usable device image: " + why);
  if (Upper(identity->name) != Upper(name))
    return NotLoaded(name, *path + " holds the device " + identity->name + ", not " + Upper(name));

  const int channel = identity->id - kMasterDeviceId;
  std::lock_guard<std::mutex> guard(devices.mu);
  std::shared_ptr<VornakVxd>& vxd = devices.loaded[channel];
  if (!vxd) vxd = std::make_shared<VornakVxd>(channel, CardOfChannel(channel));
  return vxd;
}

std::shared_ptr<pc::Device> OpenDevice(LoadedDevices& devices, const std::string& name,
                                       uint32_t* error) {
  std::shared_ptr<VornakVxd> vxd = Load(devices, name);
  if (!vxd) {
    *error = pc::kErrorFileNotFound;
    return nullptr;
  }
  return std::make_shared<VxdClient>(std::move(vxd));
}

// The channel of each card: a number 0 to 9 (the master device serves channel 0).
void CheckChannels(const pc::Profile& profile) {
  for (const pc::IniSection* section : profile.SectionsNamed("Card")) {
    const pc::IniEntry* entry = section->Find("Channel");
    if (!entry) continue;
    const int64_t channel = *pc::ParseInteger(entry->value);
    if (channel < 0 || channel > 9)
      profile.Fail(entry->line, "Channel must be between 0 and 9, not " + entry->value);
  }
}

std::unique_ptr<pc::Part> Boot(pc::Machine& machine) {
  CheckChannels(machine.profile());
  return std::make_unique<Vmm>(machine.bus());
}

void Vmm::Start() {
  bus_.SetInterruptController([devices = devices](int line) { DispatchInterrupt(*devices, line); });
  pc::SetDeviceResolver([devices = devices](const std::string& name, uint32_t, uint32_t* error) {
    return OpenDevice(*devices, name, error);
  });
}

Vmm::~Vmm() {
  bus_.SetInterruptController(nullptr);
  std::lock_guard<std::mutex> guard(devices->mu);
  devices->loaded.clear();
}

}  // namespace

std::shared_ptr<VornakVxd> LoadedVxd(int channel) {
  pc::Machine* machine = pc::Machine::Running();
  if (!machine) return nullptr;
  Vmm* vmm = machine->Find<Vmm>(kVmm);
  if (!vmm) return nullptr;
  std::lock_guard<std::mutex> guard(vmm->devices->mu);
  auto it = vmm->devices->loaded.find(channel);
  return it == vmm->devices->loaded.end() ? nullptr : it->second;
}

}  // namespace win95

// The VMM as a part of the machine: booted on a Windows=95 machine. Channel= in a card's
// section says which numbered device serves that card.
PC_PART_ENTRY(pc::PartDescription* part) {
  part->name = "vmm95";
  part->order = pc::kOrderOs;
  part->keys = {{"Card", "Channel", pc::ValueKind::Integer}};
  part->boot = win95::Boot;
}
