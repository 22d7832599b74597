// Recorded broadcasts (tests/data) handed to the capture thread straight, through the
// scripted tele device, packet by packet as recorded.
#ifndef TESTS_E2E_RECORDING_H
#define TESTS_E2E_RECORDING_H

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fake_tele.h"

namespace teste2e {

// Queues every 42-byte packet of the file, address bytes as recorded. Returns how many.
inline size_t QueueRecording(testsupport::FakeTele& tele, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty() || bytes.size() % 42 != 0) return 0;
  for (size_t at = 0; at < bytes.size(); at += 42) {
    uint8_t data[40];
    std::memcpy(data, bytes.data() + at + 2, 40);
    tele.QueueRaw(static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1]), data);
  }
  return bytes.size() / 42;
}

}  // namespace teste2e

#endif
