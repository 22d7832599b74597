// The handles of the Win32 calls: files of the host, devices and events of the emulated
// PC, behind one table per process.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <mutex>

#include "pc/devices.h"

namespace win32::detail {

struct OpenHandle {
  int fd = -1;  // a file, or -1
  std::shared_ptr<pc::Device> device;
  std::shared_ptr<pc::Waitable> waitable;
  bool can_read = false;
  bool can_write = false;
  std::string delete_on_close;  // the file's path when it goes with its handle
};

// What a read or a write needs of a handle: a program reads a device a packet at a time.
struct TransferTarget {
  int fd = -1;
  std::shared_ptr<pc::Device> device;
  bool can_read = false;
  bool can_write = false;
};

// The handles of one process. Files still open at shutdown are closed.
class HandleTable {
 public:
  ~HandleTable();
  HANDLE Add(OpenHandle handle);
  // False when `h` is not an open handle.
  bool Get(HANDLE h, OpenHandle* out);
  // False when `h` is not an open handle of a file or a device.
  bool GetTransferTarget(HANDLE h, TransferTarget* out);
  // Takes the handle out of the table; false when it is not open.
  bool Remove(HANDLE h, OpenHandle* out);

 private:
  std::mutex mu_;  // guards the table only: device calls run without it
  uintptr_t next_ = 0x100;
  std::map<uintptr_t, OpenHandle> open_;
};

HandleTable& Handles();
// What a transfer on `h` goes to; nullptr when `h` is not an open handle of a file or a
// device. A thread of the machine gets its own copy, kept until its next transfer, so that
// a program reading a device a packet at a time looks its handle up once; another thread
// gets `spare`, filled in.
const TransferTarget* TransferTargetOf(HANDLE h, TransferTarget& spare);
// Closes what the handle stands for.
void CloseOpenHandle(OpenHandle& handle);

}  // namespace win32::detail
