#include "win32/handles.h"

#include <unistd.h>

#include "pc/machine.h"
#include "win32/process.h"

namespace win32::detail {

HandleTable::~HandleTable() {
  for (auto& [value, handle] : open_) CloseOpenHandle(handle);
}

HANDLE HandleTable::Add(OpenHandle handle) {
  std::lock_guard<std::mutex> guard(mu_);
  const uintptr_t value = next_;
  next_ += 4;
  open_.emplace(value, std::move(handle));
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
  return true;
}

HandleTable& Handles() {
  return TheProcess().handles;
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
