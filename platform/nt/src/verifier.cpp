// Checks in the spirit of Driver Verifier, always on: what a driver leaves behind, and
// the planned failures of kernel calls for tests.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "nt/faults.h"
#include "pc/trace.h"
#include "state.h"

namespace nt::detail {
namespace {

// Guards the countdowns that FailCall, ClearFaults and ShouldFail share.
std::mutex g_faults_mu;
// Never destroyed: the machine may shut down from another library's exit handler,
// after this library's own static objects are gone.
std::map<std::string, std::vector<int>>& Faults() {  // routine -> countdowns
  static auto* value = new std::map<std::string, std::vector<int>>;
  return *value;
}

}  // namespace

// Prints first, then aborts when the variable begins with '1', so that finding is never recorded.
// With no kernel running, a finding is printed only.
void Finding(const std::string& what) {
  std::fprintf(stderr, "ntoskrnl verifier: %s\n", what.c_str());
  if (const char* fatal = std::getenv("VORNAK_VERIFIER_FATAL"); fatal && *fatal == '1')
    std::abort();
  if (Kernel* k = KernelIfRunning()) {
    std::lock_guard<std::mutex> guard(k->verifier_mu);
    k->findings.push_back(what);
  }
}

void Unsupported(const char* routine, const std::string& what) {
  pc::Unsupported("ntoskrnl", routine, what);
}

void IrqlTooHigh(const char* routine, KIRQL highest) {
  // The wording is exact: IrqlTooHigh("ZwClose", PASSIVE_LEVEL) records "ZwClose above
  // PASSIVE_LEVEL", which the tests compare. Any highest other than PASSIVE_LEVEL is worded as
  // DISPATCH_LEVEL.
  Finding(std::string(routine) +
          (highest == PASSIVE_LEVEL ? " above PASSIVE_LEVEL" : " above DISPATCH_LEVEL"));
}

void VerifyNothingLeft(DriverImage& driver, const char* when) {
  Kernel& k = K();
  std::vector<std::string> left;
  std::vector<std::shared_ptr<DeviceRec>> devices;
  {
    // The names and handles are withdrawn under k.mu, and a line is collected for each one. The
    // checks after this block run with the lock released.
    std::lock_guard<std::mutex> guard(k.mu);
    for (auto it = k.names.begin(); it != k.names.end();) {
      NamedObject& o = it->second;
      bool remove = false;
      if (o.kind == NamedObject::Kind::Device && o.device->driver == &driver) {
        left.push_back("device " + o.display);
        devices.push_back(o.device);
        remove = true;
      }
      if (o.kind == NamedObject::Kind::Link) {
        auto target = k.names.find(o.link_target);
        if (target != k.names.end() && target->second.kind == NamedObject::Kind::Device &&
            target->second.device->driver == &driver) {
          left.push_back("symbolic link " + o.display);
          remove = true;
        }
      }
      // erase returns the next element, so erasing during the walk skips nothing.
      it = remove ? k.names.erase(it) : std::next(it);
    }
    for (auto it = k.handles.begin(); it != k.handles.end();) {
      if (it->second.owner != &driver) {
        ++it;
        continue;
      }
      left.push_back("a handle to " + it->second.event->name);
      // The last kernel handle to an event also removes the event's name, which is lower case like
      // the map's keys.
      if (--it->second.event->kernel_handles == 0) k.names.erase(it->second.event->name);
      it = k.handles.erase(it);
    }
  }
  for (auto& device : devices) {
    // These devices are kept alive by the shared pointers held here and by any open handles.
    device->deleted = true;
    if (device->pending > 0) left.push_back("a pending request of " + device->name);
  }
  if (const std::string claims = DropClaimsOf(&driver); !claims.empty())
    left.push_back("its claims in the resource map (" + claims + ")");
  for (int line = 0; line < 16; ++line) {
    PKINTERRUPT connected = k.lines[line].load();
    if (connected && connected->driver == &driver)
      left.push_back("the interrupt of line " + std::to_string(line));
  }
  for (const std::string& what : left)
    Finding("after " + std::string(when) + " of " + driver.service + ": " + what + " left behind");
  // Runs after the findings above have been recorded.
  FreeDriverPool(&driver);
}

// Each call lowers every countdown of the routine, and a countdown reaching zero fails this call.
// After FailCall("X", 2), the first call goes 2→1 and returns false; the second goes 1→0, returns
// true and drops the countdown. A countdown of 0 or less never fires and is dropped on the next
// call.
bool ShouldFail(const char* routine) {
  std::lock_guard<std::mutex> guard(g_faults_mu);
  auto it = Faults().find(routine);
  if (it == Faults().end()) return false;
  bool fail = false;
  for (int& countdown : it->second)
    if (--countdown == 0) fail = true;
  std::erase_if(it->second, [](int c) { return c <= 0; });
  return fail;
}

}  // namespace nt::detail

namespace nt {

// Returns a copy made under the lock.
std::vector<std::string> VerifierFindings() {
  detail::Kernel& k = detail::K();
  std::lock_guard<std::mutex> guard(k.verifier_mu);
  return k.findings;
}

namespace testing {

// nth counts from the next call, so 1 fails the very next call of the routine.
void FailCall(const std::string& routine, int nth) {
  std::lock_guard<std::mutex> guard(detail::g_faults_mu);
  detail::Faults()[routine].push_back(nth);
}

// Returns null when the path leads to no device.
void* DeviceObjectOf(const std::string& path) {
  std::shared_ptr<detail::DeviceRec> device = detail::FindDevice(path);
  return device ? device->object : nullptr;
}

void ClearFaults() {
  std::lock_guard<std::mutex> guard(detail::g_faults_mu);
  detail::Faults().clear();
}

}  // namespace testing
}  // namespace nt
