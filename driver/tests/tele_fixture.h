// An emulated NT PC for the driver's tests: a registry with the tele service, the
// driver image from the build, and a small stand-in card whose window the test fills and
// whose interrupt the test raises.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cardwin.h"
#include "nt/faults.h"
#include "nt/kernel.h"
#include "pc/machine.h"
#include "pc/testing/virtual_machine.h"
#include "tele_service.h"
#include "telepublic.h"
#include "vornak.h"

namespace teletest {

// A card window that answers like the Vornak card's loader after a reset and otherwise
// keeps what is written; the test puts packets into its slots.
class SlotCard : public pc::IsaWindow {
 public:
  SlotCard() { ClearSlots(); }

  uint8_t Read(uint32_t offset) override {
    std::lock_guard<std::mutex> guard(mu_);
    if (offset == cardwin::kIrqAckLow || offset == cardwin::kIrqAckHigh) ++acks_;
    return memory_[offset];
  }
  void Write(uint32_t offset, uint8_t value) override {
    std::lock_guard<std::mutex> guard(mu_);
    memory_[offset] = value;
    if (offset == cardwin::kReset) {
      resets_.push_back(value);
      if (value == cardwin::kResetRelease) memory_[cardwin::kLoaderMailbox] = cardwin::kLoaderReady;
    }
  }

  // Every slot empty: line 0, frame position 15 (0xF0 in the card's bit order).
  void ClearSlots() {
    for (int i = 0; i < cardwin::kSlotCount; ++i) SetSlot(i, 0x00, 0xF0, 0);
  }
  // A record whose bytes 2 to 51 all carry `tag`, so that a torn or misplaced one shows.
  void SetSlot(int slot, uint8_t line_raw, uint8_t frame_raw, uint8_t tag) {
    std::lock_guard<std::mutex> guard(mu_);
    uint8_t* p = &memory_[cardwin::SlotAddress(slot)];
    p[0] = line_raw;
    p[1] = frame_raw;
    std::memset(p + 2, tag, cardwin::kSlotSize - 2);
  }
  uint8_t Peek(uint32_t offset) {
    std::lock_guard<std::mutex> guard(mu_);
    return memory_[offset];
  }
  void Poke(uint32_t offset, uint8_t value) {
    std::lock_guard<std::mutex> guard(mu_);
    memory_[offset] = value;
  }
  int acks() {
    std::lock_guard<std::mutex> guard(mu_);
    return acks_;
  }
  std::vector<uint8_t> resets() {
    std::lock_guard<std::mutex> guard(mu_);
    return resets_;
  }

 private:
  std::mutex mu_;
  std::array<uint8_t, cardwin::kSize> memory_{};
  int acks_ = 0;
  std::vector<uint8_t> resets_;
};

// Line 6 in the card's bit order, a frame position that is accepted.
inline constexpr uint8_t kLine6 = 0x60, kLine21 = 0xA8, kFrameOk = 0x00;

// A virtual-clock NT machine with the tele service set to start on demand and, unless
// told otherwise, a SlotCard at kBase.
class TeleMachine {
 public:
  explicit TeleMachine(const std::string& parameters = Parameters(kBase, kIrq), bool with_card = true,
                       const std::string& profile_tail = "", bool parameters_key = true)
      : vm_(SystemLines() + profile_tail,
            {{"system.reg", ServiceRegistry(parameters_key ? &parameters : nullptr)}}) {
    if (with_card) pc::Machine::Get().bus().Map(kBase, cardwin::kSize, &card);
  }
  ~TeleMachine() {
    if (nt::ServiceLoaded("tele")) nt::UnloadService("tele");
    pc::Machine::Get().bus().Unmap(&card);
    nt::testing::ClearFaults();
  }

  int32_t Load() { return nt::LoadService("tele"); }
  void Interrupt() { pc::Machine::Get().bus().RaiseIrq(kIrq); }
  const std::string& dir() const { return vm_.dir(); }

  SlotCard card;

 private:
  pc::testing::VirtualMachine vm_;
};

// A handle to "\\.\TELE", closed at the end of the scope.
class Tele {
 public:
  Tele() : h_(CreateFileA("\\\\.\\TELE", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Tele() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Tele(const Tele&) = delete;
  Tele& operator=(const Tele&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

  // Bytes read, or -1 with the Win32 error in *error.
  int Read(void* buffer, DWORD size, DWORD* error = nullptr) {
    DWORD done = 0;
    if (!ReadFile(h_, buffer, size, &done, nullptr)) {
      if (error) *error = GetLastError();
      return -1;
    }
    return int(done);
  }
  int Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* error = nullptr) {
    DWORD done = 0;
    if (!DeviceIoControl(h_, code, const_cast<void*>(in), in_size, out, out_size, &done, nullptr)) {
      if (error) *error = GetLastError();
      return -1;
    }
    return int(done);
  }
  tele::InfoStruct Info() {
    tele::InfoStruct info{};
    EXPECT_EQ(Control(tele::IOCTL_TELE_GET_INFO, nullptr, 0, &info, sizeof info), int(sizeof info));
    return info;
  }

 private:
  HANDLE h_;
};

// A test with the driver started on a SlotCard and one handle open; at the end the
// verifier must have found nothing.
class LoadedTele : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_.Load(), 0);
    ASSERT_TRUE(tele_.emplace().ok());
  }
  void TearDown() override {
    tele_.reset();
    EXPECT_TRUE(nt::VerifierFindings().empty());
  }

  TeleMachine m_;
  std::optional<Tele> tele_;
};

}  // namespace teletest
