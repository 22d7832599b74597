// Pool: tagged allocations, each remembered with the driver that made it so that the
// verifier can name what a driver still holds when it goes.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "state.h"

namespace nt::detail {
namespace {

struct Allocation {
  size_t size;
  ULONG tag;
  POOL_TYPE type;
  DriverImage* owner;
};

std::mutex g_pool_mu;
// Never destroyed: the machine may shut down from another library's exit handler,
// after this library's own static objects are gone.
std::map<void*, Allocation>& Pool() {
  static auto* value = new std::map<void*, Allocation>;
  return *value;
}

std::string TagText(ULONG tag) {
  char text[5];
  for (int i = 0; i < 4; ++i) {
    char c = char((tag >> (8 * i)) & 0xFF);
    text[i] = (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  text[4] = 0;
  return text;
}

}  // namespace

void FreeDriverPool(DriverImage* driver) {
  std::map<ULONG, size_t> left;
  {
    std::lock_guard<std::mutex> guard(g_pool_mu);
    for (auto it = Pool().begin(); it != Pool().end();) {
      if (it->second.owner != driver) {
        ++it;
        continue;
      }
      left[it->second.tag] += it->second.size;
      std::free(it->first);
      it = Pool().erase(it);
    }
  }
  for (const auto& [tag, bytes] : left) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "%zu bytes of pool with tag '%s' (0x%08X) still allocated by %s", bytes,
                  TagText(tag).c_str(), unsigned(tag), driver->service.c_str());
    Finding(text);
  }
}

}  // namespace nt::detail

namespace nt {
size_t PoolInUse() {
  std::lock_guard<std::mutex> guard(detail::g_pool_mu);
  size_t total = 0;
  for (const auto& [p, a] : detail::Pool()) total += a.size;
  return total;
}
}  // namespace nt

using namespace nt::detail;

extern "C" {

NTKERNELAPI PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag) {
  if (PoolType == PagedPool && CurrentIrql() >= DISPATCH_LEVEL)
    Finding("paged pool allocated at IRQL " + std::to_string(CurrentIrql()));
  CheckIrql("ExAllocatePoolWithTag", DISPATCH_LEVEL);
  if (PoolType != PagedPool && PoolType != NonPagedPool) {
    Unsupported("ExAllocatePoolWithTag",
                "pool type " + std::to_string(int(PoolType)) + " is not supported");
    return nullptr;
  }
  if (ShouldFail("ExAllocatePoolWithTag")) return nullptr;
  // Exactly the bytes asked for, so that the sanitizers see an overrun.
  void* p = std::malloc(NumberOfBytes ? NumberOfBytes : 1);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> guard(g_pool_mu);
  Pool()[p] = {NumberOfBytes, Tag, PoolType, CurrentDriver()};
  return p;
}

NTKERNELAPI VOID NTAPI ExFreePool(PVOID P) {
  CheckIrql("ExFreePool", DISPATCH_LEVEL);
  {
    std::lock_guard<std::mutex> guard(g_pool_mu);
    auto it = Pool().find(P);
    if (it == Pool().end()) {
      Finding("ExFreePool of a block that is not allocated pool");
      return;
    }
    if (it->second.type == PagedPool && CurrentIrql() > APC_LEVEL)
      Finding("paged pool freed at IRQL " + std::to_string(CurrentIrql()));
    Pool().erase(it);
  }
  std::free(P);
}

}  // extern "C"
