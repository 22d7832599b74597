// Files that are not files: every file the capture program and the machine under it read
// (profile, registry, firmware image, driver image, virtual device, the program's
// settings, the channel table, a recording played once), given as a FIFO, a device, a
// folder, a huge file or an empty one. Each is named on one line, the program ends with a
// status that says it did not run as meant, and nothing waits or grows without end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "user_machine.h"

namespace mistakes {
namespace {

const std::string kCapture = TTXSKIMLO_PROGRAM;

enum class Kind { Fifo, Device, Folder, Huge, Empty };

struct File {
  const char* name;  // relative to the machine's folder
  // Changes the machine so that it reads the file (nothing: it reads it anyway).
  void (*use)(UserMachine&);
  // The status when it is no file: -1 for any but 0.
  int status;
  // What names a huge one, when not the file's name: the card gets the image, not the file.
  const char* hugeNamed;
  // What an empty file gives: said on the output, and the status.
  const char* emptySaid;
  int emptyStatus;
};

struct Case {
  File file;
  Kind kind;
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Fifo:
      return "Fifo";
    case Kind::Device:
      return "Device";
    case Kind::Folder:
      return "Folder";
    case Kind::Huge:
      return "Huge";
    case Kind::Empty:
      return "Empty";
  }
  return "";
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file.name << " as " << KindName(c.kind);
}

void Nothing(UserMachine&) {}
void Windows95(UserMachine& m) {
  std::string& profile = m.files["machine.ini"];
  profile.replace(profile.find("[Machine]\n"), 10, "[Machine]\nWindows=95\n");
  m.files.erase("system32/drivers/tele.sys");
}
void Recording(UserMachine& m) {
  std::string& profile = m.files["machine.ini"];
  profile.replace(profile.find("49.75=builtin"), 13, "49.75=t42once:recording.t42");
}

// The settings and the channel table are the program's own: without them it runs on its
// defaults, as it does when they are missing, and the line says why; settings that cannot
// be saved at the end give the status of a failed save.
const File kFiles[] = {
    {"machine.ini", Nothing, 1, nullptr, "machine.ini: the profile is empty", 1},
    {"system.reg", Nothing, 1, nullptr, "system.reg:1: the file must begin with the line REGEDIT4",
     1},
    {"system32/KELDRIN.BIN", Nothing, -1, "firmware image rejected: longer than",
     "firmware image rejected: shorter than mark", 0},
    {"system32/drivers/tele.sys", Nothing, 1, nullptr, "tele.sys is not a driver (0 bytes", 1},
    {"system32/vornakm.vxd", Windows95, 1, nullptr, "vornakm.vxd is not a usable device image", 1},
    {"ttxskimlo.ini", Nothing, 7, nullptr, nullptr, 0},
    {"channels.dta", Nothing, 0, nullptr, nullptr, 0},
    {"recording.t42", Recording, 1, nullptr, "recording.t42: holds no whole 42-byte packet", 1},
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const File& file : kFiles)
    for (Kind kind : {Kind::Fifo, Kind::Device, Kind::Folder, Kind::Huge, Kind::Empty})
      cases.push_back({file, kind});
  return cases;
}

// Puts the kind of file at `path` in place of the file.
void Make(Kind kind, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  switch (kind) {
    case Kind::Fifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Kind::Device:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
    case Kind::Folder:
      std::filesystem::create_directory(path);
      break;
    case Kind::Huge:
      // 64 GB that take no room on the disk.
      pc::testing::WriteFile(path, "");
      ASSERT_EQ(truncate(path.c_str(), off_t(64) << 30), 0);
      break;
    case Kind::Empty:
      pc::testing::WriteFile(path, "");
      break;
  }
}

class FileKind : public testing::TestWithParam<Case> {};

TEST_P(FileKind, IsNamedAndEndsTheRun) {
  const Case& c = GetParam();
  UserMachine machine;
  machine.files["channels.dta"] = Contents(SHIPPED_CHANNEL_TABLE);
  c.file.use(machine);
  machine.files.erase(c.file.name);
  Make(c.kind, machine.Path(c.file.name));
  const pid_t pid =
      machine.Start(kCapture, {"--headless", "--machine", "%DIR%machine.ini", "--run-for", "8"});
  // A limit only so that a program that waits or grows without end cannot hang the run.
  int status = 0;
  const bool ended = EndsWithin(pid, std::chrono::seconds(60), status);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const std::string out = Contents(machine.Path("out.txt"));
  ASSERT_TRUE(ended) << "still running after a minute\n" << out.substr(0, 4000);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << out;
  const std::string base = std::filesystem::path(c.file.name).filename().string();
  if (c.kind == Kind::Empty) {
    EXPECT_EQ(WEXITSTATUS(status), c.file.emptyStatus) << out.substr(0, 4000);
    if (c.file.emptySaid) {
      EXPECT_NE(out.find(c.file.emptySaid), std::string::npos) << out;
    }
    return;
  }
  if (c.file.status < 0) {
    EXPECT_NE(WEXITSTATUS(status), 0) << out.substr(0, 4000);
  } else {
    EXPECT_EQ(WEXITSTATUS(status), c.file.status) << out.substr(0, 4000);
  }
  const std::string name = c.kind == Kind::Huge && c.file.hugeNamed ? c.file.hugeNamed : base;
  // The line that names the file says what stands there (a recording of old: "not a
  // regular file").
  const std::vector<std::string> what =
      c.kind == Kind::Fifo     ? std::vector<std::string>{"FIFO", "not a regular file"}
      : c.kind == Kind::Device ? std::vector<std::string>{"device", "not a regular file"}
      : c.kind == Kind::Folder ? std::vector<std::string>{"folder"}
                               : std::vector<std::string>{"bytes", "longer"};
  bool named = false;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    for (const std::string& word : what)
      named =
          named || (line.find(name) != std::string::npos && line.find(word) != std::string::npos);
  EXPECT_TRUE(named) << name << "\n" << out.substr(0, 4000);
  EXPECT_LT(out.size(), 4000u) << out.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Files, FileKind, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name =
                               std::filesystem::path(info.param.file.name).filename().string();
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name + "_" + KindName(info.param.kind);
                         });

}  // namespace
}  // namespace mistakes
