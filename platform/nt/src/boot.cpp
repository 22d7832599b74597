// Boot and shutdown of the kernel, and the loading of service drivers from the registry.
#include <dlfcn.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include "driver_file.h"
#include "pc/fatal.h"
#include "pc/host_files.h"
#include "pc/machine.h"
#include "pc/part.h"
#include "pc/trace.h"
#include "pc/thread_local_value.h"
#include "pc/wait.h"
#include "state.h"

namespace nt::detail {

// Loads and starts a service driver; `why`, when given, says why it did not start.
NTSTATUS StartService(const std::string& name, std::string* why);
// "STATUS_INVALID_PARAMETER (0xC000000D)".
std::string StatusName(NTSTATUS status);

namespace {

// This prefix is lowercase because Start compares it against the registry's map keys, while
// key.path keeps the case the names were written in.
constexpr const char* kServicesKey = "hkey_local_machine\\system\\currentcontrolset\\services\\";

// "\SystemRoot\System32\drivers\x.sys" and "System32\drivers\x.sys" lie in the
// profile's system folder; anything else is a path of the host.
std::string ImageFile(const std::string& image_path) {
  // For example, "\SystemRoot\System32\drivers\tele.sys" loses its 12-character "\systemroot\"
  // prefix and then its 9-character "system32\" prefix, becoming system_dir + "/drivers/tele.sys".
  // A path such as "C:\x.sys" only has its backslashes turned into slashes. Both results go
  // through FileInAnyCase.
  std::string p = image_path;
  const std::string lower = Lower(p);
  if (lower.rfind("\\systemroot\\", 0) == 0) p = p.substr(12);
  if (Lower(p).rfind("system32\\", 0) == 0) {
    std::string rest = p.substr(9);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return pc::FileInAnyCase(pc::Machine::Get().profile().system_dir() + "/" + rest);
  }
  for (char& c : p)
    if (c == '\\') c = '/';
  return pc::FileInAnyCase(p);
}

// DefaultDispatch refuses the request and completes it at once, so a caller never waits on an IRP
// that no handler took.
NTSTATUS DefaultDispatch(PDEVICE_OBJECT, PIRP irp) {
  irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return STATUS_INVALID_DEVICE_REQUEST;
}

// Handles that user mode holds to the driver's devices.
int OpenHandles(Kernel& k, const DriverImage& image) {
  std::lock_guard<std::mutex> guard(k.mu);
  int handles = 0;
  for (const auto& [key, o] : k.names)
    if (o.kind == NamedObject::Kind::Device && o.device->driver == &image)
      handles += o.device->handles.load();
  return handles;
}

// As on NT, a driver whose devices are open is unloaded once the last handle closes.
void WaitForHandles(Kernel& k, const DriverImage& image) {
  pc::MachineLock lock = pc::LockMachine();
  // The predicate is checked again after each wakeup of handles_closed, with the machine lock
  // held. With pc::kForever, the wait lasts until the count reaches 0.
  k.handles_closed.WaitUntil(lock, pc::kForever, [&] { return OpenHandles(k, image) == 0; });
}

// The order matters. First the handles must close, then the driver's unload routine runs as the
// current driver, then leftovers are checked. dlclose comes last because the unload routine's code
// lives in the module.
void Unload(Kernel& k, std::unique_ptr<DriverImage> image) {
  WaitForHandles(k, *image);
  if (image->object.DriverUnload) {
    CallingDriver calling(image.get());
    image->object.DriverUnload(&image->object);
  }
  VerifyNothingLeft(*image, "unload");
  dlclose(image->module);
}

// The drivers the kernel loads import its calls by name: its symbols must be where the
// dynamic linker looks for theirs, whichever way the kernel itself was loaded.
void ExportToDrivers() {
  // RTLD_NOLOAD reopens the kernel's own shared object without loading it again. RTLD_GLOBAL then
  // puts its symbols in the global scope that a driver opened with RTLD_LOCAL still searches.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ExportToDrivers), &info) && info.dli_fname)
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
}

void NotStarted(const std::string& service, const std::string& why) {
  std::fprintf(stderr, "the %s service did not start: %s\n", service.c_str(), why.c_str());
}

// The last line a driver printed since `from` in the debug output, for a failed start.
std::string LastDebugLine(Kernel& k, size_t from) {
  std::lock_guard<std::mutex> guard(k.dbg_mu);
  // A position past the end, which happens after ClearDebugOutput, yields an empty line.
  if (from > k.debug_output.size()) return "";
  std::string text = k.debug_output.substr(from);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // For example, "a\nb failed\n \n" is trimmed to "a\nb failed", and the function returns "b
  // failed".
  const size_t start = text.find_last_of('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

// Boot opens the debug log with "w", which empties it and proves it is writable before anything
// runs. A failure stops the machine and names the profile line that set DebugLog.
std::unique_ptr<pc::Part> Boot(pc::Machine& machine) {
  ExportToDrivers();
  auto k = std::make_unique<Kernel>();
  k->bus = &machine.bus();
  k->debug_log_path = machine.profile().debug_log();
  if (!k->debug_log_path.empty()) {
    FILE* f = std::fopen(k->debug_log_path.c_str(), "w");
    if (!f)
      pc::Stop(machine.profile().path() + ":" +
               std::to_string(machine.profile().LineOf("Machine", "DebugLog")) +
               ": cannot write the debug log " + k->debug_log_path + ": " + std::strerror(errno));
    std::fclose(f);
  }
  return k;
}

}  // namespace

const pc::PartKind kKernelPart{"ntoskrnl"};

Kernel::Kernel() : pc::Part(kKernelPart) {}

// The claims, the interrupt controller, the device resolver and the kernel threads are all in
// place before any DriverEntry runs.
void Kernel::Start() {
  ReadProfileClaims(*this);
  bus->SetInterruptController(DispatchInterrupt);
  InstallDeviceResolver();
  StartKernelThreads(*this);

  // Services that start with the system: boot (0), system (1) and automatic (2). One that
  // does not start is said once on stderr, as the service manager logs it.
  std::vector<std::string> services;
  // Only direct children of the Services key are considered. A Start of 4 is reported only when
  // the key also has an ImagePath. A missing Start, a non-DWORD Start or a Start of 3 is skipped
  // silently.
  for (const auto& [path, key] : pc::Machine::Get().registry().keys()) {
    if (path.rfind(kServicesKey, 0) != 0) continue;
    const std::string name = key.path.substr(std::string(kServicesKey).size());
    if (name.empty() || name.find('\\') != std::string::npos) continue;
    const pc::RegValue* start = key.Find("Start");
    if (start && start->type == pc::kRegDword && start->dword == 4 && key.Find("ImagePath")) {
      NotStarted(name, "it is disabled (Start=4)");
      continue;
    }
    if (!start || start->type != pc::kRegDword || start->dword > 2) continue;
    services.push_back(name);
  }
  for (const std::string& name : services) {
    std::string why;
    if (!NT_SUCCESS(StartService(name, &why))) NotStarted(name, why);
  }
}

// Drivers unload newest first. Each one is taken off the list under mu but unloaded outside it,
// because Unload waits in OpenHandles, which locks the same non-recursive mutex.
Kernel::~Kernel() {
  for (;;) {
    std::unique_ptr<DriverImage> image;
    {
      std::lock_guard<std::mutex> guard(mu);
      if (drivers.empty()) break;
      image = std::move(drivers.back());
      drivers.pop_back();
    }
    Unload(*this, std::move(image));
  }
  StopKernelThreads(*this);
  bus->SetInterruptController(nullptr);
}

void NoKernel() {
  pc::Fatal("ntoskrnl: a kernel call while no Windows NT machine runs");
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Narrow reads Length / 2 code units and turns each one at or above 0x80 into '?', so "é" becomes
// "?".
std::string Narrow(PCUNICODE_STRING text) {
  std::string out;
  if (!text || !text->Buffer) return out;
  for (USHORT i = 0; i < text->Length / 2; ++i)
    out += char(text->Buffer[i] < 0x80 ? text->Buffer[i] : '?');
  return out;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += char(c < 0x80 ? c : '?');
  return out;
}

// Widen turns each byte into one code unit of the same value, read as unsigned, so 0xE9 becomes
// U+00E9.
std::u16string Widen(const std::string& text) {
  std::u16string out;
  for (char c : text) out += char16_t(static_cast<unsigned char>(c));
  return out;
}

pc::ThreadLocal<KernelThread> t_kernel_thread;

void Trace(const char* format, ...) {
  if (!pc::Tracing("nt")) return;
  va_list args;
  va_start(args, format);
  std::fputs("nt: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

// For example, STATUS_ACCESS_DENIED gives "STATUS_ACCESS_DENIED (0xC0000022)". A status not in the
// table gives only its hex form, such as "0x00000103".
std::string StatusName(NTSTATUS status) {
  static const struct {
    NTSTATUS status;
    const char* name;
  } kNames[] = {
      {STATUS_UNSUCCESSFUL, "STATUS_UNSUCCESSFUL"},
      {STATUS_NOT_IMPLEMENTED, "STATUS_NOT_IMPLEMENTED"},
      {STATUS_INVALID_PARAMETER, "STATUS_INVALID_PARAMETER"},
      {STATUS_INVALID_DEVICE_REQUEST, "STATUS_INVALID_DEVICE_REQUEST"},
      {STATUS_ACCESS_DENIED, "STATUS_ACCESS_DENIED"},
      {STATUS_OBJECT_NAME_INVALID, "STATUS_OBJECT_NAME_INVALID"},
      {STATUS_OBJECT_NAME_NOT_FOUND, "STATUS_OBJECT_NAME_NOT_FOUND"},
      {STATUS_OBJECT_NAME_COLLISION, "STATUS_OBJECT_NAME_COLLISION"},
      {STATUS_OBJECT_PATH_NOT_FOUND, "STATUS_OBJECT_PATH_NOT_FOUND"},
      {STATUS_CONFLICTING_ADDRESSES, "STATUS_CONFLICTING_ADDRESSES"},
      {STATUS_INSUFFICIENT_RESOURCES, "STATUS_INSUFFICIENT_RESOURCES"},
      {STATUS_DEVICE_NOT_CONNECTED, "STATUS_DEVICE_NOT_CONNECTED"},
      {STATUS_DEVICE_POWERED_OFF, "STATUS_DEVICE_POWERED_OFF"},
      {STATUS_NOT_SUPPORTED, "STATUS_NOT_SUPPORTED"},
      {STATUS_NO_SUCH_DEVICE, "STATUS_NO_SUCH_DEVICE"},
      {STATUS_DRIVER_UNABLE_TO_LOAD, "STATUS_DRIVER_UNABLE_TO_LOAD"},
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", unsigned(status));
  for (const auto& known : kNames)
    if (known.status == status) return std::string(known.name) + " (" + hex + ")";
  return hex;
}

NTSTATUS StartService(const std::string& name, std::string* why) {
  auto say = [why](const std::string& text) {
    if (why) *why = text;
  };
  Kernel& k = K();
  const pc::Registry& registry = pc::Machine::Get().registry();
  const pc::RegKey* key = registry.Find(
      std::string("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\") + name);
  const pc::RegValue* image_value = key ? key->Find("ImagePath") : nullptr;
  // Only REG_SZ and REG_EXPAND_SZ values are accepted as an ImagePath.
  if (!image_value || (image_value->type != pc::kRegSz && image_value->type != pc::kRegExpandSz)) {
    say(key ? "its key has no ImagePath string" : "no such service in the registry");
    return STATUS_OBJECT_NAME_NOT_FOUND;
  }
  // The check for a running service compares names without regard to case, so "tele" and "Tele"
  // name the same service.
  if (ServiceLoaded(name)) {
    say("it is already running");
    return STATUS_OBJECT_NAME_COLLISION;
  }

  auto image = std::make_unique<DriverImage>();
  // The service name is taken from the registry key's own path, in the case it was written, not
  // from the caller's spelling.
  image->service = key->path.substr(key->path.rfind('\\') + 1);
  image->image_path = ImageFile(image_value->text);
  // The file is checked before dlopen, because the host's loader trusts the image's header and
  // segment table and would fault on a cut or foreign file.
  if (std::string wrong = CheckDriverFile(image->image_path); !wrong.empty()) {
    Trace("cannot load %s: %s", image->image_path.c_str(), wrong.c_str());
    say(wrong);
    return STATUS_DRIVER_UNABLE_TO_LOAD;
  }
  image->module = dlopen(image->image_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!image->module) {
    const std::string error = dlerror();
    Trace("cannot load %s: %s", image->image_path.c_str(), error.c_str());
    say("its image " + image->image_path + " does not load: " + error);
    return STATUS_DRIVER_UNABLE_TO_LOAD;
  }
  // A module without DriverEntry is closed again, so a failed load keeps no image open.
  auto entry = reinterpret_cast<PDRIVER_INITIALIZE>(dlsym(image->module, "DriverEntry"));
  if (!entry) {
    Trace("%s has no DriverEntry", image->image_path.c_str());
    say("its image " + image->image_path + " is not a driver (no DriverEntry)");
    dlclose(image->module);
    return STATUS_DRIVER_UNABLE_TO_LOAD;
  }
  // The registry path of the service key, as the I/O manager passes it.
  image->registry_path =
      Widen("\\Registry\\Machine\\" + key->path.substr(key->path.find('\\') + 1));
  // Each UNICODE_STRING below points into a std::u16string owned by the DriverImage, so the string
  // stays valid as long as the driver is loaded. Its Length is twice the number of characters.
  image->driver_name = Widen("\\Driver\\" + image->service);
  DRIVER_OBJECT& object = image->object;
  object.Type = 4;
  object.Size = sizeof(DRIVER_OBJECT);
  object.DriverInit = entry;
  object.DriverName = {USHORT(image->driver_name.size() * 2), USHORT(image->driver_name.size() * 2),
                       image->driver_name.data()};
  // MajorFunction is filled before DriverEntry runs, so any entry the driver sets overrides the
  // default rather than being overwritten.
  for (auto& routine : object.MajorFunction) routine = DefaultDispatch;

  UNICODE_STRING path{USHORT(image->registry_path.size() * 2),
                      USHORT(image->registry_path.size() * 2), image->registry_path.data()};
  NTSTATUS status;
  // debug_before marks where this start's debug output begins, so a failure can quote only the
  // lines the driver printed itself.
  const size_t debug_before = DebugOutput().size();
  {
    CallingDriver calling(image.get());
    status = entry(&object, &path);
  }
  if (CurrentIrql() != PASSIVE_LEVEL)
    Finding("DriverEntry of " + name + " returned above PASSIVE_LEVEL");
  // On failure, the verifier checks that the driver left nothing behind, and the module is closed.
  // The image is then freed and never enters k.drivers.
  if (!NT_SUCCESS(status)) {
    std::string text = "DriverEntry returned " + StatusName(status);
    if (std::string line = LastDebugLine(k, debug_before); !line.empty())
      text += "; its last debug line: \"" + line + "\"";
    say(text);
    VerifyNothingLeft(*image, "a failed start-up");
    dlclose(image->module);
    return status;
  }
  // Only a driver whose DriverEntry succeeded is added to k.drivers, which is the list that
  // ServiceLoaded, UnloadService and ~Kernel use.
  std::lock_guard<std::mutex> guard(k.mu);
  k.drivers.push_back(std::move(image));
  return status;
}

}  // namespace nt::detail

namespace nt {

using namespace detail;

int32_t LoadService(const std::string& name) {
  return StartService(name, nullptr);
}

// The lookup runs twice because k.mu is released while the handles close. The image is removed
// only if the same pointer is still listed; otherwise the call returns false.
bool UnloadService(const std::string& name) {
  Kernel& k = K();
  auto find = [&] {
    for (auto it = k.drivers.begin(); it != k.drivers.end(); ++it)
      if (Lower((*it)->service) == Lower(name)) return it;
    return k.drivers.end();
  };
  const DriverImage* loaded = nullptr;
  {
    std::lock_guard<std::mutex> guard(k.mu);
    if (auto it = find(); it != k.drivers.end()) loaded = it->get();
  }
  if (!loaded) return false;
  // The service stays loaded while it waits to stop.
  WaitForHandles(k, *loaded);
  std::unique_ptr<DriverImage> image;
  {
    std::lock_guard<std::mutex> guard(k.mu);
    auto it = find();
    if (it == k.drivers.end() || it->get() != loaded) return false;
    image = std::move(*it);
    k.drivers.erase(it);
  }
  Unload(k, std::move(image));
  return true;
}

// ServiceLoaded compares service names without regard to case, using Lower on both sides.
bool ServiceLoaded(const std::string& name) {
  Kernel& k = K();
  std::lock_guard<std::mutex> guard(k.mu);
  for (const auto& image : k.drivers)
    if (Lower(image->service) == Lower(name)) return true;
  return false;
}

}  // namespace nt

// The kernel as a part of the machine: booted on a Windows=NT machine. [ResourceMap]
// stands for the claims of drivers the machine does not run (see resources.cpp).
PC_PART_ENTRY(pc::PartDescription* part) {
  // The part named "ntoskrnl" boots at the OS order. It accepts Memory, MemoryLength and Interrupt
  // integers in [ResourceMap].
  part->name = "ntoskrnl";
  part->order = pc::kOrderOs;
  part->sections = {{"ResourceMap"}};
  part->keys = {{"ResourceMap", "Memory", pc::ValueKind::Integer},
                {"ResourceMap", "MemoryLength", pc::ValueKind::Integer},
                {"ResourceMap", "Interrupt", pc::ValueKind::Integer}};
  part->boot = nt::detail::Boot;
}
