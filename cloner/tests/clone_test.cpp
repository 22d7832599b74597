// The cloner's window on small master images: what "Go !" writes, what it says when it
// cannot, and that the master and the folder keep everything else.
#include <gtest/gtest.h>
#include <vcl.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clonmain.h"
#include "pc/testing/virtual_machine.h"
#include "vcl/forms/display.h"
#include "vcl/forms/user.h"
#include "vxdclone.h"

namespace {

namespace fs = std::filesystem;

const std::string kMasterId = "\xEE\x7F";

// A byte that is neither pattern (`first`), then "VORNAK" followed by each character of
// `nameEnds`, then the identifier pairs, each followed by a '.'.
std::string Image(std::string_view nameEnds, const std::vector<std::string>& ids,
                  const std::string& first = "#") {
  std::string image = first;
  for (char c : nameEnds) image += std::string("VORNAK") + c + '.';
  for (const std::string& id : ids) image += id + '.';
  return image;
}

const std::string kMaster = Image("MMMMMM", {kMasterId, kMasterId});

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class Cloner : public ::testing::Test {
 protected:
  Cloner() {
    vcl::UseHeadless(out_);
    delete Application;
    Application = new TApplication;
    Application->ExeName = vm_.Path("mirrand");
    vcl::SetMessageBoxHandler([this](const AnsiString& text, const AnsiString& caption, UINT) {
      messages.push_back(caption + ": " + text);
      return IDOK;
    });
  }
  ~Cloner() override {
    delete Application;
    Application = new TApplication;
    vcl::SetMessageBoxHandler({});
    static std::ostringstream discard;
    vcl::UseHeadless(discard);
  }

  TForm1* Start() {
    Application->CreateForm(__classid(TForm1), &Form1);
    Form1->Show();
    return Form1;
  }

  // Replaces the channel field's text as a person does: into the field, all of it
  // selected, then typing (or Delete for nothing).
  static void TypeChannel(const std::string& text) {
    vcl::user::Focus(Form1->edChannel);
    if (text.empty())
      vcl::user::PressKey(VK_DELETE);
    else
      vcl::user::Type(text);
  }

  std::string Path(const std::string& name) const { return vm_.Path(name); }

  pc::testing::VirtualMachine vm_;
  std::ostringstream out_;
  std::vector<std::string> messages;
};

// What stands in the folder before "Go !" besides the master. A folder in the way stands
// for a folder that takes no new file: the tests may run with every permission.
enum class Before {
  Nothing,
  OlderCopy,       // a vornak2.vxd from earlier
  MasterGone,      // a folder where the master was: it cannot be read
  FolderAsTemp,    // in the way of the file the copy is written to first
  FolderAsTarget,  // in the way of the copy's name
};

TEST_F(Cloner, GoOnMastersOfEveryKind) {
  struct Case {
    const char* what;
    std::string master;
    const char* typed;  // into the channel field; nullptr leaves the initial "2"
    const char* shownId;
    Before before;
    std::string message;  // empty: none
    std::string copy;     // what vornak<channel>.vxd holds then; empty: nothing is written
  };
  const std::string two = "\xF0\x7F";
  const std::string unreadable = "Can not read " + Path("vornakm.vxd");
  const std::string unwritable = "Can not write " + Path("vornak2.vxd");
  const std::string taken =
      "one character for the copy's name, a digit from 1 to 9 as a rule, or a letter or another "
      "ASCII character other than . \\ / : * ? \" < > |";
  const std::string noName = "The channel can not be part of a file name: type " + taken;
  const Case cases[] = {
      {"channel 2 as started", kMaster, nullptr, "00007FF0", Before::Nothing, "",
       Image("222222", {two, two})},
      {"channel 9", kMaster, "9", "00007FF7", Before::Nothing, "",
       Image("999999", {"\xF7\x7F", "\xF7\x7F"})},
      {"a letter", kMaster, "A", "00007FFF", Before::Nothing, "",
       Image("AAAAAA", {"\xFF\x7F", "\xFF\x7F"})},
      {"channel 0 keeps the identifier", kMaster, "0", "00007FEE", Before::Nothing, "",
       Image("000000", {kMasterId, kMasterId})},
      {"a seventh name stays", Image("MMMMMMM", {kMasterId, kMasterId}), nullptr, "00007FF0",
       Before::Nothing, "", Image("222222M", {two, two})},
      {"three identifiers", Image("MMMMMM", {kMasterId, kMasterId, kMasterId}), nullptr, "00007FF0",
       Before::Nothing, "Can not clone this file, ID", ""},
      {"a name only at byte 0", Image("MMMMMM", {kMasterId, kMasterId}, ""), nullptr, "00007FF0",
       Before::Nothing, "Bad File", ""},
      {"an identifier only at byte 0", Image("MMMMMM", {kMasterId}, kMasterId), nullptr, "00007FF0",
       Before::Nothing, "Can not clone this file, ID", ""},
      {"five names", Image("MMMMM", {kMasterId, kMasterId}), nullptr, "00007FF0", Before::Nothing,
       "Bad File", ""},
      {"an earlier copy is replaced", kMaster, nullptr, "00007FF0", Before::OlderCopy, "",
       Image("222222", {two, two})},
      {"master unreadable", kMaster, nullptr, "00007FF0", Before::MasterGone, unreadable, ""},
      {"copy cannot be created", kMaster, nullptr, "00007FF0", Before::FolderAsTemp, unwritable,
       ""},
      {"copy cannot take its name", kMaster, nullptr, "00007FF0", Before::FolderAsTarget,
       unwritable, ""},
      {"empty channel", kMaster, "", "", Before::Nothing,
       "Type the channel of the copy first: " + taken, ""},
      {"a path separator", kMaster, "/", "00007FED", Before::Nothing, noName, ""},
      {"a reserved character", kMaster, "?", "00007FFD", Before::Nothing, noName, ""},
      {"a dot", kMaster, ".", "00007FEC", Before::Nothing, noName, ""},
      {"a byte beyond ASCII", kMaster, "\xE9", "000080A7", Before::Nothing, noName, ""},
      {"the master's own name", kMaster, "m", "0000802B", Before::Nothing,
       "Channel M is the master itself: type " + taken, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = std::string("vornak") + (c.typed ? c.typed : "2") + ".vxd";
    for (const char* leftover :
         {"vornak0.vxd", "vornak2.vxd", "vornak2.tmp", "vornak9.vxd", "vornakA.vxd", "vornakm.vxd"})
      fs::remove_all(Path(leftover));
    pc::testing::WriteFile(Path("vornakm.vxd"), c.master);
    messages.clear();
    TForm1* form = Start();
    if (c.typed) TypeChannel(c.typed);
    EXPECT_EQ(form->edDeviceID->Text.get(), c.shownId);
    switch (c.before) {
      case Before::Nothing:
        break;
      case Before::OlderCopy:
        pc::testing::WriteFile(Path("vornak2.vxd"), "an older and longer copy");
        break;
      case Before::MasterGone:
        fs::remove(Path("vornakm.vxd"));
        fs::create_directory(Path("vornakm.vxd"));
        break;
      case Before::FolderAsTemp:
        fs::create_directory(Path("vornak2.tmp"));
        break;
      case Before::FolderAsTarget:
        fs::create_directory(Path("vornak2.vxd"));
        break;
    }
    std::set<std::string> expected = Listing(vm_.dir());

    vcl::user::Click(form->btGo);
    EXPECT_EQ(messages, c.message.empty()
                            ? std::vector<std::string>{}
                            : std::vector<std::string>{"VORNAK VXD Mirrand: " + c.message});
    if (!c.copy.empty()) {
      expected.insert(target);
      EXPECT_EQ(ReadFile(Path(target)), c.copy);
    }
    EXPECT_EQ(Listing(vm_.dir()), expected);
    if (fs::is_regular_file(Path("vornakm.vxd"))) {
      EXPECT_EQ(ReadFile(Path("vornakm.vxd")), c.master);
    }
    form->Free();
  }
}

// The arrows step the digit from 1 to 9 without wrapping; the window stays for another
// copy until Cancel ends the program.
TEST_F(Cloner, CopiesOneAfterAnotherUntilCancel) {
  pc::testing::WriteFile(Path("vornakm.vxd"), kMaster);
  TForm1* form = Start();
  EXPECT_EQ(vcl::DescribeScreen(),
            "VORNAK VXD Mirrand | Label1=\"Channel\" edChannel=\"2\" Label2=\"Device ID\" "
            "edDeviceID=\"00007FF0\" btGo=[Go !] btCancel=[Cancel] focus=edChannel");
  vcl::user::Click(form->btGo);
  for (int i = 0; i < 3; ++i) vcl::user::Step(form->udChannel, false);
  EXPECT_EQ(form->edChannel->Text.get(), "1");
  EXPECT_EQ(form->edDeviceID->Text.get(), "00007FEF");
  vcl::user::Click(form->btGo);
  for (int i = 0; i < 9; ++i) vcl::user::Step(form->udChannel, true);
  EXPECT_EQ(form->edChannel->Text.get(), "9");
  vcl::user::Click(form->btGo);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Listing(vm_.dir()),
            (std::set<std::string>{"machine.ini", "system32", "vornak1.vxd", "vornak2.vxd",
                                   "vornak9.vxd", "vornakm.vxd"}));

  vcl::user::Click(form->btCancel);
  Application->ProcessMessages();
  EXPECT_TRUE(Application->Terminated);
}

TEST_F(Cloner, MissingMasterIsReportedAndTheProgramEnds) {
  Application->CreateForm(__classid(TForm1), &Form1);
  Application->Run();  // returns once the program has ended
  EXPECT_EQ(messages, std::vector<std::string>{
                          "VORNAK VXD Mirrand: vornakm.vxd not nound, check if it is in the same "
                          "directory as MIRRAND.EXE"});
}

TEST(ChannelInFileName, RefusesSeparatorsControlsAndReservedCharacters) {
  // A dot would end the name where the extension starts; a byte beyond ASCII would go raw
  // into the host's name.
  for (const char* bad :
       {"\\", "/", ":", "*", "?", "\"", "<", ">", "|", "\x01", "\x1F", "\x7F", ".", "\xE9"})
    EXPECT_FALSE(FitsFileName(bad)) << int(bad[0]);
  for (const char* good : {"1", "9", "0", "A", "m", "-", " "})
    EXPECT_TRUE(FitsFileName(good)) << good;
}

}  // namespace
