// A new user's mistakes in machine profiles, registries, driver and firmware images and
// virtual devices, each tried on the demo viewer as the user would start it: every one
// ends with a clear word (the file, the line where there is one, the problem) and the
// status that says so, or works as the user meant; none crashes or hangs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "user_machine.h"
#include "vxd_requests.h"
#include "win95/vxd_image.h"

namespace mistakes {
namespace {

const std::string kViewer = OSTREL_PROGRAM;

struct Case {
  const char* name;
  std::function<void(UserMachine&)> make;  // the mistake
  std::vector<std::string> said;           // each said on the output
  int status;                              // 1: the profile stopped the boot; 1 to 5: open result
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

void Profile(UserMachine& m, const std::string& more_machine, const std::string& sections) {
  m.files["machine.ini"] = MachineSection(more_machine) + sections;
}
// One card at base 0xD0000 on IRQ 10; the firmware messages below name it "card at D0000".
const std::string kCard = "[Card]\nBase=0xD0000\nIRQ=10\n";
const std::string kAir = "[Air]\n49.75=builtin\n";
const std::string kNotFound = "\"VXD Not Found\"";
// Added as a machine line. The message in AValueOfAMegabyte shows NT as the other accepted value.
const std::string kWin95 = "Windows=95\n";

// `substr` clamps, so a size past the end gives back the whole image uncut.
std::string Cut(const std::string& bytes, size_t size) {
  return bytes.substr(0, size);
}

// Replaces the whole profile and puts the given image where the Windows 95 virtual device is read.
void Win95(UserMachine& m, const std::string& vxd) {
  Profile(m, kWin95, kCard + kAir);
  m.files["system32/vornakm.vxd"] = vxd;
}

// Each entry runs on its own fresh UserMachine. Status 0 means the viewer ran through its 8
// seconds, and "paTTX=green" in the detailed output shows the case worked as meant.
const Case kCases[] = {
    // What crashed.
    {"TwoCardsAtOneBase",
     [](UserMachine& m) { Profile(m, "", kCard + "[Card2]\nBase=0xD0000\nIRQ=11\n" + kAir); },
     {"machine.ini:11: [Card2] at 0xD0000 overlaps [Card] at 0xD0000"},
     1},
    {"RecordingIsAFolder",
     [](UserMachine& m) { Profile(m, "", kCard + "[Air]\n49.75=t42:system32\n"); },
     {"machine.ini:11: ", "system32: a folder, not a recording"},
     1},
    {"DriverCutTo2000Bytes",
     [](UserMachine& m) {
       // Only the cut size is fixed here. The full size after "bytes of" depends on the built
       // driver, so only the text up to it is matched.
       m.files["system32/drivers/tele.sys"] = Cut(Contents(TELE_DRIVER_FILE), 2000);
     },
     {"the tele service did not start: its image ", "tele.sys is cut short (2000 bytes of ",
      kNotFound},
     1},
    {"DriverCutTo16000Bytes",
     [](UserMachine& m) {
       m.files["system32/drivers/tele.sys"] = Cut(Contents(TELE_DRIVER_FILE), 16000);
     },
     {"tele.sys is cut short (16000 bytes of ", kNotFound},
     1},
    // What hung.
    {"RecordingIsAPipe",
     [](UserMachine& m) {
       Profile(m, "", kCard + "[Air]\n49.75=t42:fifo\n");
       // No writer ever opens this pipe. A read that waited for one would hang the boot, so the
       // case expects the kind of file to be named instead.
       mkfifo(m.Path("fifo").c_str(), 0600);
     },
     {"fifo: not a regular file, not a recording (live signals come through t42live:)"},
     1},
    {"RecordingIsDevZero",
     [](UserMachine& m) { Profile(m, "", kCard + "[Air]\n49.75=t42once:/dev/zero\n"); },
     {"/dev/zero: not a regular file"},
     1},
    // What went wrong without a word.
    {"FirmwareCutShort",
     [](UserMachine& m) { m.files["system32/KELDRIN.BIN"] = Cut(Firmware(), 3000); },
     {"card at D0000: firmware image rejected: "},
     0},
    {"FirmwareEmpty",
     [](UserMachine& m) { m.files["system32/KELDRIN.BIN"] = ""; },
     {"card at D0000: firmware image rejected: shorter than mark, length and CRC"},
     0},
    {"FirmwareWithAByteChanged",
     [](UserMachine& m) { m.files["system32/KELDRIN.BIN"][100] ^= 0x20; },
     {"card at D0000: firmware image rejected: CRC mismatch"},
     0},
    {"FirmwareOfRandomBytes",
     [](UserMachine& m) {
       // 4098 bytes, the firmware image's own size according to ImagePathToTheFirmware. The fixed
       // formula gives the same bytes on every run, with no random source.
       std::string noise(4098, '\0');
       for (size_t i = 0; i < noise.size(); ++i) noise[i] = char(i * 7919 >> 3);
       m.files["system32/KELDRIN.BIN"] = noise;
     },
     {"card at D0000: firmware image rejected: no image mark"},
     0},
    {"BlankInsideAHexNumber",
     [](UserMachine& m) { Profile(m, "", "[Card]\nBase=0x D0000\n" + kAir); },
     {"machine.ini:8: the value of Base (\"0x D0000\") is not an integer"},
     1},
    {"OneFrequencyWrittenTwoWays",
     [](UserMachine& m) { Profile(m, "", kCard + "[Air]\n49.75=builtin\n49.750=builtin\n"); },
     {"machine.ini:12: 49.750 MHz is the frequency of 49.75 at line 11"},
     1},
    {"TunedBeyondAnyBand",
     [](UserMachine& m) { Profile(m, "", kCard + "Tuned=1e20\n" + kAir); },
     {"machine.ini:10: Tuned is a frequency from 0 to 1000 MHz, not \"1e20\""},
     1},
    {"DebugLogIsAFolder",
     [](UserMachine& m) {
       // `find` must hit, or `replace` throws `std::out_of_range`. 18 is the length of
       // "DebugLog=debug.log", so exactly that value is swapped.
       m.files["machine.ini"] = MachineSection() + kCard + kAir;
       std::string& ini = m.files["machine.ini"];
       ini.replace(ini.find("DebugLog=debug.log"), 18, "DebugLog=system32");
     },
     {"machine.ini:6: ", "system32 named by DebugLog is a folder, not a file"},
     1},
    {"DebugLogOnAFullDisk",
     [](UserMachine& m) {
       // Edits the default profile in place. Writes to /dev/full fail with ENOSPC, yet status 0 is
       // expected: the run goes on and only the log write is reported.
       std::string& ini = m.files["machine.ini"];
       ini.replace(ini.find("DebugLog=debug.log"), 18, "DebugLog=/dev/full");
     },
     {"ntoskrnl: cannot write the debug log /dev/full: No space left on device"},
     0},
    {"EmptyProfile",
     [](UserMachine& m) { m.files["machine.ini"] = ""; },
     {"machine.ini: the profile is empty"},
     1},
    {"EmptySystemDir",
     [](UserMachine& m) { Profile(m, "SystemDir=\n", kCard + kAir); },
     {"machine.ini:7: SystemDir is empty"},
     1},
    // The driver or the virtual device does not come up.
    {"ServiceWithoutImagePath",
     [](UserMachine& m) { m.files["system.reg"] = TeleRegistry("\"Start\"=dword:00000002\n"); },
     {"the tele service did not start: its key has no ImagePath string", kNotFound},
     1},
    {"ImagePathToNoFile",
     [](UserMachine& m) {
       m.files["system.reg"] = TeleRegistry(
           "\"Start\"=dword:00000002\n\"ImagePath\"=\"System32\\\\drivers\\\\tv.sys\"\n");
     },
     {"the tele service did not start: its image ", "tv.sys is missing", kNotFound},
     1},
    {"ImagePathToTheFirmware",
     [](UserMachine& m) {
       m.files["system.reg"] =
           TeleRegistry("\"Start\"=dword:00000002\n\"ImagePath\"=\"System32\\\\KELDRIN.BIN\"\n");
     },
     {"KELDRIN.BIN is not a driver (4098 bytes, no image header)", kNotFound},
     1},
    {"ServiceDisabled",
     [](UserMachine& m) {
       m.files["system.reg"] = TeleRegistry(
           "\"Start\"=dword:00000004\n\"ImagePath\"=\"System32\\\\drivers\\\\tele.sys\"\n");
     },
     {"the tele service did not start: it is disabled (Start=4)", kNotFound},
     1},
    {"IrqOutOfRangeInTheRegistry",
     [](UserMachine& m) {
       m.files["system.reg"] = TeleRegistry(
           "\"Start\"=dword:00000002\n\"ImagePath\"=\"System32\\\\drivers\\\\tele.sys\"\n",
           "\"Base\"=dword:000d0000\n\"IRQ\"=dword:00000063\n");
     },
     {"the tele service did not start: DriverEntry returned STATUS_INVALID_PARAMETER "
      "(0xC000000D); its last debug line: \"Tele: Invalid parameters for irq.\"",
      kNotFound},
     1},
    {"NoCardAtTheRegistrysBase",
     [](UserMachine& m) { Profile(m, "", "[Card]\nBase=0xC8000\nIRQ=10\n" + kAir); },
     {"DriverEntry returned STATUS_DEVICE_POWERED_OFF (0x8000000F); its last debug line: "
      "\"Tele: nemohu najit desku\"",
      kNotFound},
     1},
    {"VirtualDeviceOfAnotherName",
     [](UserMachine& m) { Win95(m, win95::MakeVxdImage("VORNAK2", win95::DeviceIdOf('2'))); },
     {"the virtual device VORNAKM did not load: ", "vornakm.vxd holds the device VORNAK2",
      kNotFound},
     1},
    {"VirtualDeviceWithAnotherIdentifier",
     [](UserMachine& m) { Win95(m, win95::MakeVxdImage("VORNAKM", win95::DeviceIdOf('3'))); },
     {"the virtual device VORNAKM did not load: ", "identifier does not belong to VORNAKM",
      kNotFound},
     1},
    // Windows finds files whatever their case.
    {"FirmwareAndDriverInAnotherCase",
     [](UserMachine& m) {
       // Copy before erase. Reading the old key after erasing it with `operator[]` would create it
       // again as an empty file.
       m.files["system32/keldrin.bin"] = m.files["system32/KELDRIN.BIN"];
       m.files.erase("system32/KELDRIN.BIN");
       m.files["system32/DRIVERS/TELE.SYS"] = m.files["system32/drivers/tele.sys"];
       m.files.erase("system32/drivers/tele.sys");
     },
     {"paTTX=green"},
     0},
    // Files that are not what a text editor on Windows saves.
    {"ProfileWithCarriageReturnsOnly",
     [](UserMachine& m) {
       // Turns every line end into a lone CR, so the parser must split on CR alone.
       std::string& ini = m.files["machine.ini"];
       for (char& c : ini)
         if (c == '\n') c = '\r';
     },
     {"paTTX=green"},
     0},
    {"ProfileInUtf16",
     [](UserMachine& m) {
       // FF FE is the little-endian UTF-16 byte-order mark. Following each byte with NUL is only
       // correct UTF-16 for ASCII text, which the default profile is.
       std::string wide = "\xFF\xFE";
       for (char c : m.files["machine.ini"]) wide += std::string{c, '\0'};
       m.files["machine.ini"] = wide;
     },
     {"paTTX=green"},
     0},
    {"ProfileOfBinaryBytes",
     [](UserMachine& m) {
       // The literal is split so that `\x7F` does not take the following E as another hex digit.
       // The size 9 is given because `std::string` would otherwise stop at the first NUL.
       m.files["machine.ini"] = std::string(
           "\x7F"
           "ELF\x02\x01\x01\0\0",
           9);
     },
     {"machine.ini:1: a NUL byte: this is not a text file"},
     1},
    {"ProfileOfControlBytes",
     [](UserMachine& m) { m.files["machine.ini"] = "\x01\x02\x1B[2J\n"; },
     {"machine.ini:1: expected key=value, found \"\\x01\\x02\\x1B[2J\""},
     1},
    {"RegistryInUtf16WithoutItsMark",
     [](UserMachine& m) {
       std::string wide;
       for (char c : m.files["system.reg"]) wide += std::string{c, '\0'};
       m.files["system.reg"] = wide;
     },
     {"system.reg:1: a NUL byte"},
     1},
    {"AValueOfAMegabyte",
     [](UserMachine& m) { Profile(m, "Windows=" + std::string(1 << 20, 'N') + "\n", ""); },
     {"machine.ini:7: Windows must be NT or 95, not \"NNNNNNNNNN", "...\" (1048576 bytes)"},
     1},
};

class BootMistake : public testing::TestWithParam<Case> {};

// Any program status other than the expected one fails, and the first 4000 bytes of output are
// shown to say why.
TEST_P(BootMistake, SaysWhatIsWrongAndEndsWithItsStatus) {
  const Case& c = GetParam();
  UserMachine machine;
  // `make` works on the machine's default files, which already hold a profile, registry, firmware
  // and driver. Some cases edit these rather than replace them.
  c.make(machine);
  // The detailed lines: what works shows as the indicators of every line.
  const Ended run = machine.RunProgram(
      kViewer, {"--headless", "--detailed", "--machine", "%DIR%machine.ini", "--run-for", "8"});
  // Each expected piece is matched anywhere in the output, independently, so pieces may come from
  // different lines.
  for (const std::string& said : c.said) EXPECT_NE(run.out.find(said), std::string::npos) << said;
  EXPECT_EQ(run.status, c.status) << run.out.substr(0, 4000);
  // One clear word: no screenful of text, and the reason said once.
  EXPECT_LT(run.out.size(), c.status == 0 ? 100000u : 2000u) << run.out.substr(0, 4000);
  // `find` equal to `rfind` means the first expected piece occurs exactly once, so a stopped boot
  // does not repeat its reason.
  if (c.status == 1) {
    EXPECT_EQ(run.out.find(c.said[0]), run.out.rfind(c.said[0])) << run.out;
  }
}

// Case names become test names, so each must be unique and consist only of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Mistakes, BootMistake, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The profile itself, as the command line names it.
TEST(BootMistake, ProfileThatIsAFolderOrNothing) {
  UserMachine machine;
  // Names a folder of the machine as the profile, which must end with status 1 and a line saying
  // so.
  Ended run = machine.RunProgram(kViewer, {"--headless", "--machine", "%DIR%system32"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("system32: a folder, not a file"), std::string::npos) << run.out;
  // An empty path is a command-line error, so it gets status 2 like the usage errors, not 1 like a
  // bad profile.
  run = machine.RunProgram(kViewer, {"--headless", "--machine", ""});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("--machine needs the path of a machine profile"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace mistakes
