// An emulated NT PC for the driver's tests: a registry with the tele service, the
// driver image from the build, and a scripted card whose window the test fills and whose
// interrupt the test raises.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "card_window.h"
#include "nt/faults.h"
#include "nt/kernel.h"
#include "pc/machine.h"
#include "pc/testing/virtual_machine.h"
#include "scripted_card.h"
#include "tele_service.h"
#include "tele_requests.h"
#include "vornak_packet.h"

namespace teletest {

// Line 6 in the card's bit order, a frame position that is accepted.
inline constexpr uint8_t kLine6 = 0x60, kLine21 = 0xA8, kFrameOk = 0x00;

// A virtual-clock NT machine with the tele service set to start on demand and, unless
// told otherwise, a scripted card at kBase.
class TeleMachine {
 public:
  explicit TeleMachine(const std::string& parameters = Parameters(kBase, kIrq),
                       bool with_card = true, const std::string& profile_tail = "",
                       bool parameters_key = true)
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

  testsupport::ScriptedCard card;

 private:
  pc::testing::VirtualMachine vm_;
};

// A handle to "\\.\TELE", closed at the end of the scope.
class Tele {
 public:
  Tele()
      : h_(CreateFileA(tele::kOpenPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr)) {}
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
  int Control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
              DWORD* error = nullptr) {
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

// A test with the driver started on a scripted card and one handle open; at the end the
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
