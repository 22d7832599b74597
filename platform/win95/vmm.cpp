#include "win95/vmm.h"

#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "pc/machine.h"
#include "win95/vxd_files.h"
#include "win95/vxd_image.h"

namespace win95 {
namespace {

// The loaded devices of one machine, by the channel of their card.
struct Vmm {
  std::mutex mu;
  std::map<int, std::shared_ptr<VornakVxd>> loaded;
};

Vmm& TheVmm() {
  return pc::Machine::Get().State<Vmm>();
}

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(uint8_t(c)));
  return text;
}

// Sends an interrupt of `line` to the devices whose card uses it.
void DispatchInterrupt(int line) {
  std::vector<std::shared_ptr<VornakVxd>> targets;
  {
    Vmm& vmm = TheVmm();
    std::lock_guard<std::mutex> guard(vmm.mu);
    for (auto& [channel, vxd] : vmm.loaded)
      if (vxd->irq() == line) targets.push_back(vxd);
  }
  for (auto& vxd : targets) vxd->Interrupt();
}

std::optional<pc::CardProfile> CardOfChannel(int channel) {
  for (const pc::CardProfile& card : pc::Machine::Get().profile().cards())
    if (card.channel == channel) return card;
  return std::nullopt;
}

// Loads NAME.vxd, or finds it loaded. nullptr when there is no image of that name that
// agrees with it: the program sees a device that does not exist.
std::shared_ptr<VornakVxd> Load(const std::string& name) {
  const pc::Machine& machine = pc::Machine::Get();
  const auto path = FindVxdFile(name, {ProgramFolder(), machine.profile().system_dir()});
  if (!path) return nullptr;
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return nullptr;
  const std::optional<VxdIdentity> identity = ReadVxdImage(bytes.str(), nullptr);
  if (!identity || Upper(identity->name) != Upper(name)) return nullptr;

  const int channel = identity->id - kMasterDeviceId;
  Vmm& vmm = TheVmm();
  std::lock_guard<std::mutex> guard(vmm.mu);
  std::shared_ptr<VornakVxd>& vxd = vmm.loaded[channel];
  if (!vxd) vxd = std::make_shared<VornakVxd>(channel, CardOfChannel(channel));
  return vxd;
}

std::shared_ptr<win32::Device> OpenDevice(const std::string& name, DWORD, DWORD* error) {
  std::shared_ptr<VornakVxd> vxd = Load(name);
  if (!vxd) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  return std::make_shared<VxdClient>(std::move(vxd));
}

void Boot() {
  pc::Machine& machine = pc::Machine::Get();
  if (machine.profile().windows() != pc::WindowsFamily::Win95) return;
  machine.bus().SetInterruptController(DispatchInterrupt);
  win32::SetDeviceResolver(OpenDevice);
}

void Shutdown() {
  pc::Machine& machine = pc::Machine::Get();
  if (machine.profile().windows() != pc::WindowsFamily::Win95) return;
  machine.bus().SetInterruptController(nullptr);
  Vmm& vmm = TheVmm();
  std::lock_guard<std::mutex> guard(vmm.mu);
  vmm.loaded.clear();
}

const bool registered = [] {
  pc::RegisterComponent({"vmm95", pc::kOrderOs, Boot, Shutdown});
  return true;
}();

}  // namespace

std::shared_ptr<VornakVxd> LoadedVxd(int channel) {
  pc::Machine* machine = pc::Machine::Running();
  if (!machine) return nullptr;
  Vmm& vmm = machine->State<Vmm>();
  std::lock_guard<std::mutex> guard(vmm.mu);
  auto it = vmm.loaded.find(channel);
  return it == vmm.loaded.end() ? nullptr : it->second;
}

}  // namespace win95
