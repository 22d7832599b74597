// The tele service in a test machine's registry and profile. Shared by the tests, the fuzz
// target and the benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace teletest {

inline constexpr uint32_t kBase = 0xD0000;
inline constexpr int kIrq = 10;

// The registry of a machine with the tele service (start 3: on demand, 2: at boot).
// `parameters` is the body of the Parameters key; without it the key is left out.
inline std::string ServiceRegistry(const std::string* parameters, int start = 3) {
  char start_line[64];
  std::snprintf(start_line, sizeof start_line, "\"Start\"=dword:%08x\n", start);
  std::string reg =
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele]\n"
      "\"Type\"=dword:00000001\n" +
      std::string(start_line) +
      "\"ImagePath\"=\"\\\\SystemRoot\\\\System32\\\\drivers\\\\tele.sys\"\n";
  if (parameters)
    reg += "\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\tele\\Parameters]\n" +
           *parameters;
  return reg;
}

inline std::string Parameters(uint32_t base, uint32_t irq) {
  char text[96];
  std::snprintf(text, sizeof text, "\"Base\"=dword:%08x\n\"IRQ\"=dword:%08x\n", base, irq);
  return text;
}

// The profile lines that put the machine on the build's system folder and a registry.
inline std::string SystemLines() {
  return std::string("SystemDir=") + TELE_SYSTEM_DIR +
         "\nRegistry=system.reg\nDebugLog=debug.log\n";
}

}  // namespace teletest
