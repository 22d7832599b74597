// The whole receiving chain on an emulated NT PC in virtual time: the air carries one
// station at 49.75 MHz, the card slices it, the tele driver (loaded at boot from this
// build's image, TELE_DRIVER_FILE) rings it, and the capture thread takes it through the
// receiver library into its page store; the test plays the main window.
#ifndef TESTS_E2E_CHAIN_H
#define TESTS_E2E_CHAIN_H

#include <cstdio>
#include <memory>
#include <string>

#include "card/firmware_image.h"
#include "pc/testing/virtual_machine.h"
#include "window_player.h"

namespace teste2e {

inline constexpr int32_t kStationKHz = 49750;

struct ChainSettings {
  std::string source = "builtin";  // the station's programme, as the profile gives it
  double noise = 0;                // bit error rate of the reception
  uint64_t seed = 1;
  TMagazineMode magazines = TMagazineMode::Serial;
  TReceptionMode reception = TReceptionMode::Strict;
};

class Chain {
 public:
  explicit Chain(const ChainSettings& settings) {
    const auto image = card::MakeFirmwareImage();
    char card[160];
    std::snprintf(card, sizeof card, "[Card]\nBase=0xD0000\nIRQ=10\nNoise=%.9g\nSeed=%llu\n",
                  settings.noise, static_cast<unsigned long long>(settings.seed));
    machine_ = std::make_unique<pc::testing::VirtualMachine>(
        "Windows=NT\nRegistry=system.reg\n" + std::string(card) +
            "[Air]\n49.75=" + settings.source + "\n",
        pc::testing::TestMachine::Files{
            {"system32/KELDRIN.BIN", std::string(image.begin(), image.end())},
            {"system.reg", TeleService()}});
    thread_ = std::make_unique<tvornak>(-1);
    thread_->Magazines = settings.magazines;
    thread_->Reception = settings.reception;
    player = std::make_unique<WindowPlayer>(thread_.get(), kStationKHz);
  }
  ~Chain() {
    player.reset();
    thread_.reset();
  }

  int OpenResult() const { return thread_->OpenResult; }

  std::unique_ptr<WindowPlayer> player;

 private:
  // The tele service, started with the system, with the card at D0000 on IRQ 10.
  static std::string TeleService() {
    return std::string(
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele]\n") +
           "\"Type\"=dword:00000001\n\"Start\"=dword:00000002\n\"ImagePath\"=\"" +
           TELE_DRIVER_FILE +
           "\"\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele\\Parameters]\n"
           "\"Base\"=dword:000d0000\n\"IRQ\"=dword:0000000a\n";
  }

  std::unique_ptr<pc::testing::VirtualMachine> machine_;
  std::unique_ptr<tvornak> thread_;
};

}  // namespace teste2e

#endif
