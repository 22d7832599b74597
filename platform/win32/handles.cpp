#include "win32/handles.h"

#include <unistd.h>

#include <atomic>

#include "pc/machine.h"
#include "pc/thread_local_value.h"
#include "win32/process.h"

namespace win32::detail {
namespace {

// Grows at every change of any process's table: a copy of an entry taken at one count is
// good while the count stays.
std::atomic<uint64_t> g_table_changes{1};

void Changed() {
  g_table_changes.fetch_add(1, std::memory_order_acq_rel);
}

// A thread's last transfer handle and what it goes to. It lives with the thread, which
// lives no longer than its machine and the machine's process.
struct LastTransfer {
  uint64_t changes = 0;
  HANDLE handle = nullptr;
  TransferTarget target;
};
pc::ThreadLocal<LastTransfer> t_last_transfer;

}  // namespace

HandleTable::~HandleTable() {
  for (auto& [value, handle] : open_) CloseOpenHandle(handle);
}

HANDLE HandleTable::Add(OpenHandle handle) {
  std::lock_guard<std::mutex> guard(mu_);
  const uintptr_t value = next_;
  next_ += 4;
  open_.emplace(value, std::move(handle));
  Changed();
  return reinterpret_cast<HANDLE>(value);
}

bool HandleTable::Get(HANDLE h, OpenHandle* out) {
  std::lock_guard<std::mutex> guard(mu_);
  auto it = open_.find(reinterpret_cast<uintptr_t>(h));
  if (it == open_.end()) return false;
  *out = it->second;
  return true;
}

bool HandleTable::GetTransferTarget(HANDLE h, TransferTarget* out) {
  std::lock_guard<std::mutex> guard(mu_);
  auto it = open_.find(reinterpret_cast<uintptr_t>(h));
  if (it == open_.end() || it->second.waitable) return false;
  const OpenHandle& handle = it->second;
  out->fd = handle.fd;
  out->device = handle.device;
  out->can_read = handle.can_read;
  out->can_write = handle.can_write;
  return true;
}

bool HandleTable::Remove(HANDLE h, OpenHandle* out) {
  std::lock_guard<std::mutex> guard(mu_);
  auto it = open_.find(reinterpret_cast<uintptr_t>(h));
  if (it == open_.end()) return false;
  *out = std::move(it->second);
  open_.erase(it);
  Changed();
  return true;
}

HandleTable& Handles() {
  return TheProcess().handles;
}

const TransferTarget* TransferTargetOf(HANDLE h, TransferTarget& spare) {
  LastTransfer* last = t_last_transfer.GetIfInMachine();
  if (!last) return Handles().GetTransferTarget(h, &spare) ? &spare : nullptr;
  // Counted before the look, so that a change meanwhile makes the copy stale at once.
  const uint64_t changes = g_table_changes.load(std::memory_order_acquire);
  if (last->changes == changes && last->handle == h) return &last->target;
  last->changes = 0;
  if (!Handles().GetTransferTarget(h, &last->target)) {
    last->target = {};
    return nullptr;
  }
  last->changes = changes;
  last->handle = h;
  return &last->target;
}

void CloseOpenHandle(OpenHandle& handle) {
  // Unlinked before the descriptor closes, so that a program waiting for the file never
  // holds it once it is gone.
  if (!handle.delete_on_close.empty()) ::unlink(handle.delete_on_close.c_str());
  handle.delete_on_close.clear();
  if (handle.fd >= 0) ::close(handle.fd);
  handle.fd = -1;
  // A device the machine closed as the program ended is not closed again.
  if (handle.device && pc::Machine::Running()) pc::CloseDevice(handle.device);
  handle.device.reset();
  handle.waitable.reset();
}

}  // namespace win32::detail
