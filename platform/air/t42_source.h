// A recording of raw 42-byte packets played back at 16 packets a field, from the first
// field in which the station is received. Looped, or once and then off air.
#pragma once

#include "air/result.h"
#include "air/source.h"

#include <memory>
#include <string>
#include <vector>

namespace air {

class T42Source : public Source {
 public:
  // A trailing partial packet is dropped with a warning on stderr; a file without a
  // single whole packet is an error.
  static Result<std::unique_ptr<T42Source>> Load(const std::string& path, bool loop);
  T42Source(std::vector<PacketBytes> packets, bool loop);

  bool NextField(const FieldTime& t, std::vector<PacketBytes>& out) override;
  size_t size() const { return size_; }

 private:
  // A loaded recording stays in the buffer it was read into.
  T42Source(std::unique_ptr<PacketBytes[]> packets, size_t size, bool loop);

  std::unique_ptr<PacketBytes[]> packets_;
  size_t size_;
  bool loop_;
  size_t next_ = 0;
};

}  // namespace air
