// The virtual device image: what a copy made by patching names and identifiers relies on,
// what the loader accepts, and where it finds the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/testing/virtual_machine.h"
#include "win95/vxd_files.h"
#include "win95/vxd_image.h"

namespace {

using win95::DeviceIdOf;
using win95::MakeVxdImage;
using win95::ReadVxdImage;

const std::string kMaster = MakeVxdImage("VORNAKM", 0x7FEE);
const std::string kIdBytes = "\xEE\x7F";

// Positions of `pattern` from byte 1 on, each search starting one byte after the last hit.
std::vector<size_t> Hits(const std::string& bytes, const std::string& pattern) {
  std::vector<size_t> hits;
  for (size_t at = bytes.find(pattern, 1); at != std::string::npos;
       at = bytes.find(pattern, at + 1))
    hits.push_back(at);
  return hits;
}

// A numbered copy as the cloner makes it: the seventh character of the first six names
// and both identifier pairs patched.
std::string Clone(std::string image, char channel, int names = 6, int ids = 2) {
  const auto nameHits = Hits(image, "VORNAKM");
  for (int i = 0; i < names; ++i) image[nameHits[i] + 6] = channel;
  const auto idHits = Hits(image, kIdBytes);
  const uint16_t id = DeviceIdOf(channel);
  for (int i = 0; i < ids; ++i) {
    image[idHits[i]] = char(id & 0xFF);
    image[idHits[i] + 1] = char(id >> 8);
  }
  return image;
}

TEST(VxdImage, MasterHoldsSixNamesAndTwoIdentifiersFromByteOne) {
  EXPECT_EQ(Hits(kMaster, "VORNAKM").size(), 6u);
  EXPECT_EQ(Hits(kMaster, kIdBytes).size(), 2u);
  const auto identity = ReadVxdImage(kMaster, nullptr);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->name, "VORNAKM");
  EXPECT_EQ(identity->id, 0x7FEE);
}

TEST(VxdImage, BuildWritesTheMasterBesideThePrograms) {
  std::ifstream in(VORNAKM_VXD_FILE, std::ios::binary);
  ASSERT_TRUE(in) << VORNAKM_VXD_FILE;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), kMaster);
}

TEST(VxdImage, PatchedCopiesReadAsTheirChannel) {
  struct Case {
    char channel;
    uint16_t id;
  };
  for (const Case& c :
       {Case{'2', 0x7FF0}, Case{'9', 0x7FF7}, Case{'0', 0x7FEE}, Case{'A', 0x7FFF}}) {
    std::string why;
    const auto identity = ReadVxdImage(Clone(kMaster, c.channel), &why);
    ASSERT_TRUE(identity) << c.channel << ": " << why;
    EXPECT_EQ(identity->name, std::string("VORNAK") + c.channel);
    EXPECT_EQ(identity->id, c.id);
    EXPECT_EQ(DeviceIdOf(c.channel), c.id);
  }
}

TEST(VxdImage, ImagesWhoseNamesOrIdentifiersDisagreeAreRefused) {
  std::string wrongId = MakeVxdImage("VORNAK2", 0x7FEE);
  std::string foreign = MakeVxdImage("SERIALX", 0x7FEE);
  std::string badSignature = kMaster;
  badSignature[0] = 'X';
  struct Case {
    const char* what;
    std::string image;
  };
  const Case cases[] = {
      {"one name left unpatched", Clone(kMaster, '2', 5)},
      {"one identifier left unpatched", Clone(kMaster, '2', 6, 1)},
      {"identifier of another channel", wrongId},
      {"another device", foreign},
      {"bad signature", badSignature},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ReadVxdImage(c.image, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(VxdImage, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
  for (size_t size = 0; size < kMaster.size(); ++size)
    EXPECT_FALSE(ReadVxdImage(kMaster.substr(0, size), nullptr)) << size;
  // A record length that points past the end.
  std::string overlong = kMaster;
  overlong[13] = char(0xFF);
  EXPECT_FALSE(ReadVxdImage(overlong, nullptr));
}

TEST(VxdFiles, ProgramFolderFirstThenSystemFolderAnyCase) {
  const std::string root = pc::testing::MakeTempDir();
  const std::string program = root + "/bin", system = root + "/system32";
  pc::testing::WriteFile(system + "/VORNAKM.VXD", kMaster);
  pc::testing::WriteFile(system + "/vornak2.vxd", kMaster);
  std::filesystem::create_directories(program);

  EXPECT_EQ(win95::FindVxdFile("VORNAKM", {program, system}), system + "/VORNAKM.VXD");
  pc::testing::WriteFile(program + "/Vornakm.Vxd", kMaster);
  EXPECT_EQ(win95::FindVxdFile("vornakm", {program, system}), program + "/Vornakm.Vxd");
  EXPECT_EQ(win95::FindVxdFile("VORNAK2", {program, system}), system + "/vornak2.vxd");
  EXPECT_FALSE(win95::FindVxdFile("VORNAK3", {program, system}));
  EXPECT_FALSE(win95::FindVxdFile("VORNAKM", {root + "/missing"}));
  // A folder under the name is found: its loader then names it as no file, which tells a
  // person more than a device not found.
  std::filesystem::create_directories(program + "/vornak4.vxd");
  EXPECT_EQ(win95::FindVxdFile("VORNAK4", {program}), program + "/vornak4.vxd");
  std::filesystem::remove_all(root);
}

}  // namespace
