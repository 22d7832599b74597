// Fuzz target for the driver's request interface: any control code, any buffer lengths
// and contents, and reads of any length, against the driver on a card window. Buffers
// are exactly as long as said, so that the sanitizers see any access beyond them, and the
// kernel's verifier stops the run on any register access outside the card window.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "card_window.h"
#include "nt/kernel.h"
#include "pc/testing/virtual_machine.h"
#include "scripted_card.h"
#include "tele_service.h"
#include "tele_requests.h"

namespace {

HANDLE Device() {
  static HANDLE device = [] {
    setenv("VORNAK_VERIFIER_FATAL", "1", 1);
    static const std::string parameters = teletest::Parameters(teletest::kBase, teletest::kIrq);
    static pc::testing::VirtualMachine vm(teletest::SystemLines(),
                                          {{"system.reg", teletest::ServiceRegistry(&parameters)}});
    static testsupport::ScriptedCard card;
    card.noting = false;
    pc::Machine::Get().bus().Map(teletest::kBase, cardwin::kSize, &card);
    if (nt::LoadService("tele") != 0) std::abort();
    HANDLE h = CreateFileA(tele::kOpenPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) std::abort();
    return h;
  }();
  return device;
}

// Reads little-endian fields from the input, zeros past its end.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t Take(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i, ++at) v |= uint32_t(at < size ? data[at] : 0) << (8 * i);
    return v;
  }
};

std::unique_ptr<uint8_t[]> Buffer(uint32_t size) {
  return size ? std::make_unique<uint8_t[]>(size) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HANDLE device = Device();
  Input in{data, size};
  const uint32_t op = in.Take(1);
  uint32_t code = in.Take(4);
  // Mostly the driver's own codes, with their function numbers' neighbours.
  if (op % 4 != 3) code = tele::TeleControlCode(4 + (code % 6));
  const uint32_t in_size = in.Take(2) % 5000;
  const uint32_t out_size = in.Take(2) % 5000;
  auto input = Buffer(in_size);
  for (uint32_t i = 0; i < in_size; ++i) input[i] = uint8_t(in.Take(1));
  auto output = Buffer(out_size);
  DWORD done = 0;
  if (op % 8 == 7) {
    if (ReadFile(device, output.get(), out_size, &done, nullptr) && done > out_size) std::abort();
    return 0;
  }
  if (code == tele::IOCTL_TELE_RESET && op % 16 != 0) return 0;  // a reset now and then
  if (DeviceIoControl(device, code, input.get(), in_size, output.get(), out_size, &done, nullptr) &&
      done > out_size)
    std::abort();
  return 0;
}
