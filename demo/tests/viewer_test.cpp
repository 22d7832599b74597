// The viewer's window on the emulated card: what each tick shows, the header row, the
// frequency box, and the failed opens.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "air/packet.h"
#include "card/card.h"
#include "card/card_part.h"
#include "vcl/forms/user.h"
#include "viewer_fixture.h"
#include "vornak.h"
#include "win32/window.h"

namespace ostreltest {
namespace {

// The quality bar at its full width: from its left edge to the label, less the gap.
constexpr int kFullBar = 104;
// The window's timer ticks every half second; a tick or two have passed by this time.
constexpr int64_t kTick = 500'000;
constexpr int64_t kTwoTicks = 2 * kTick + 100'000;

// ---- The tick ---------------------------------------------------------------------------

struct TickCase {
  const char* name;
  uint16_t good, bad;
  bool irqMoved;
  TColor video, ttx, bar;
  int barWidth;
  const char* quality;
  bool headerEmptied;
};
void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

// The tick on chosen counters. No station is on the air, so the interrupt count stands
// still unless a case pretends it moved.
class Tick : public ViewerTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(Tick, ShowsVideoTeletextAndQuality) {
  const TickCase& c = GetParam();
  Boot({.air = ""});
  TMainForm* form = CreateWindow();
  ASSERT_EQ(form->OpenResult, 0);
  form->paHeader->Caption = "header";
  const int32_t count = VornakGetIRQCount();
  form->LastIrqCount = c.irqMoved ? count + 1 : count;
  form->GoodPackets = c.good;
  form->BadPackets = c.bad;

  form->tmUpdateTimer(form->tmUpdate);

  EXPECT_EQ(form->paVideo->Color, c.video);
  EXPECT_EQ(form->paTTX->Color, c.ttx);
  EXPECT_EQ(form->paSignal->Color, c.bar);
  EXPECT_EQ(form->paSignal->Width, c.barWidth);
  EXPECT_EQ(form->laSignal->Caption.get(), c.quality);
  EXPECT_EQ(form->paHeader->Caption.get(), c.headerEmptied ? "" : "header");
  EXPECT_EQ(form->LastIrqCount, count);
  EXPECT_EQ(form->GoodPackets, 0);
  EXPECT_EQ(form->BadPackets, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tick,
    ::testing::Values(
        // A tenth of the bar when nothing decoded; 95 % and 90 % of it rounded.
        TickCase{"NothingWithVideo", 0, 0, true, clGreen, clRed, clRed, 10, "", true},
        TickCase{"NothingWithoutVideo", 0, 0, false, clRed, clGray, clRed, 10, "", true},
        TickCase{"OnlyBad", 0, 7, true, clGreen, clGreen, clRed, 10, "10.00%", false},
        TickCase{"AllGood", 20, 0, true, clGreen, clGreen, clGreen, kFullBar, "100.00%", false},
        TickCase{"NineteenInTwenty", 19, 1, true, clGreen, clGreen, clYellow, 99, "95.00%", false},
        TickCase{"NineInTen", 9, 1, true, clGreen, clGreen, clRed, 94, "90.00%", false},
        TickCase{"PacketsWithoutVideo", 5, 0, false, clRed, clGreen, clGreen, kFullBar, "100.00%",
                 false}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// ---- Reception --------------------------------------------------------------------------

// The built-in service, received over either link: after a tick or two the indicators
// are green, every packet decodes and the header row of the service is shown.
class Reception : public ViewerTest, public ::testing::WithParamInterface<Family> {};

TEST_P(Reception, ShowsTheBuiltInServiceLive) {
  Boot({.family = GetParam()});
  TMainForm* form = CreateWindow();
  ASSERT_EQ(form->OpenResult, 0);
  EXPECT_TRUE(form->Edit1->Enabled);
  EXPECT_EQ(form->paHeader->Caption.get(), "paHeader");
  RunUntil(pc::Now() + kTwoTicks);

  EXPECT_EQ(form->paVideo->Color, clGreen);
  EXPECT_EQ(form->paTTX->Color, clGreen);
  EXPECT_EQ(form->paSignal->Color, clGreen);
  EXPECT_EQ(form->paSignal->Width, kFullBar);
  EXPECT_EQ(form->laSignal->Caption.get(), "100.00%");
  // Columns 8 to 39: the service name, the page number, the date and the time of day.
  EXPECT_TRUE(std::regex_match(form->paHeader->Caption.get(),
                               std::regex("VLTAVA TV [1-8][0-9A-F]{2} st 16\\.12\\. 08:00:0[0-9]")))
      << form->paHeader->Caption.get();
}

INSTANTIATE_TEST_SUITE_P(Links, Reception, ::testing::Values(Family::Nt, Family::Win95),
                         [](const ::testing::TestParamInfo<Family>& info) {
                           return std::string(FamilyName(info.param));
                         });

// A recording of two packets, looped: a header of magazine 1 whose text holds a control
// code and a character with a parity error, and a packet whose address does not decode.
std::string Recording() {
  const std::string text =
      "AB\x07"
      "C"
      "x"
      "yz";
  std::string header(2 + 8, char(air::Hamming84(0)));  // page 00, subpage and control bits 0
  header[0] = char(air::Hamming84(1));                 // magazine 1, row 0
  for (int i = 0; i < 32; ++i)
    header += char(air::WithOddParity(uint8_t(i < int(text.size()) ? text[i] : ' ')));
  header[13] ^= char(0x80);  // 'C' with a parity error
  std::string bad(42, char(air::WithOddParity(' ')));
  bad[0] = char(air::Hamming84(1) ^ 0x01);  // a bit error in the address
  bad[1] = char(air::Hamming84(0));
  return header + bad;
}

TEST_F(ViewerTest, CountsBadAddressesAndShowsTheHeaderAsReceived) {
  Boot({.air = "49.75=t42:rec.t42\n", .files = {{"rec.t42", Recording()}}});
  TMainForm* form = CreateWindow();
  ASSERT_EQ(form->OpenResult, 0);
  RunUntil(pc::Now() + kTwoTicks);

  EXPECT_EQ(form->laSignal->Caption.get(), "50.00%");
  EXPECT_EQ(form->paSignal->Color, clRed);
  EXPECT_EQ(form->paSignal->Width, kFullBar / 2);
  EXPECT_EQ(form->paTTX->Color, clGreen);
  // The control code shows as a blank, the parity error as character 255.
  EXPECT_EQ(form->paHeader->Caption.get(), std::string("AB \xFFxyz") + std::string(25, ' '))
      << form->paHeader->Caption.get();
}

// ---- The frequency box ------------------------------------------------------------------

std::optional<int64_t> Tuned() {
  return card::FindCard(1)->TunedKHz();
}

// The card's firmware starts a moment after the open: a person types no sooner.
constexpr int64_t kFirmwareStarted = 100'000;

TEST_F(ViewerTest, FrequencyBoxTunesAtEveryKeyThatLeavesANumber) {
  Boot();
  TMainForm* form = CreateWindow();
  ASSERT_EQ(form->OpenResult, 0);
  Application->MainForm->Show();
  RunUntil(pc::Now() + kFirmwareStarted);
  ASSERT_TRUE(vcl::user::Focus(form->Edit1));

  const std::vector<std::pair<char, int64_t>> keys = {
      {'4', 4000}, {'8', 48000}, {'.', 48000}, {'2', 48200}, {'5', 48250}};
  for (const auto& [key, kHz] : keys) {
    ASSERT_TRUE(vcl::user::Type(std::string(1, key)));
    EXPECT_EQ(Tuned(), kHz) << "after " << form->Edit1->Text.get();
    EXPECT_EQ(form->Label3->Caption.get(), "");
  }
  EXPECT_EQ(win32::BeepCount(), 0);

  // Back to an empty box: each shorter number tunes, the empty box does not.
  for (int i = 0; i < 4; ++i) vcl::user::PressKey(VK_BACK);
  EXPECT_EQ(form->Edit1->Text.get(), "4");
  EXPECT_EQ(Tuned(), 4000);
  vcl::user::PressKey(VK_BACK);
  EXPECT_EQ(form->Label3->Caption.get(), "?");
  EXPECT_EQ(win32::BeepCount(), 1);
  EXPECT_EQ(win32::LastBeepType(), 0u);
  EXPECT_EQ(Tuned(), 4000);

  // Neither words, nor a comma where the system writes a point, nor a frequency beyond
  // what the card can be told.
  int beeps = 1;
  for (const char* text : {"abc", "48,25", "-", "3e6", "-3e6", "1e400"}) {
    form->Edit1->Text = text;
    EXPECT_EQ(form->Label3->Caption.get(), "?") << text;
    EXPECT_EQ(win32::BeepCount(), ++beeps) << text;
    EXPECT_EQ(Tuned(), 4000) << text;
  }

  form->Edit1->Text = " 49.75 ";
  EXPECT_EQ(form->Label3->Caption.get(), "");
  EXPECT_EQ(Tuned(), 49750);
  EXPECT_EQ(win32::BeepCount(), beeps);
}

// Where the system writes a decimal comma, so do the box and the quality.
TEST_F(ViewerTest, SystemDecimalSeparator) {
  Boot({.machineKeys = "Locale=cs_CZ\n"});
  TMainForm* form = CreateWindow();
  ASSERT_EQ(form->OpenResult, 0);
  RunUntil(pc::Now() + kFirmwareStarted);
  form->Edit1->Text = "48,25";
  EXPECT_EQ(Tuned(), 48250);
  form->Edit1->Text = "48.25";
  EXPECT_EQ(form->Label3->Caption.get(), "?");
  form->GoodPackets = 197;
  form->BadPackets = 3;
  form->tmUpdateTimer(form->tmUpdate);
  EXPECT_EQ(form->laSignal->Caption.get(), "98,50%");
}

TEST_F(ViewerTest, NoTunerDisablesTheFrequencyBox) {
  Boot({.card = "Base=0xD0000\nIRQ=10\nTuner=0\n"});
  TMainForm* form = CreateWindow();
  ASSERT_EQ(form->OpenResult, 0);
  EXPECT_FALSE(form->Edit1->Enabled);
  EXPECT_TRUE(form->tmUpdate->Enabled);
}

// ---- Failed opens -----------------------------------------------------------------------

class FailedOpen : public ViewerTest, public ::testing::WithParamInterface<FailCase> {};

// The message, then the program ends through the normal shutdown: no tick ever runs.
TEST_P(FailedOpen, ShowsTheMessageAndEnds) {
  const FailCase& c = GetParam();
  Boot(c.machine);
  const HANDLE other = ArrangeOpenFailure(c);
  std::vector<std::string> boxes;
  vcl::SetMessageBoxHandler([&](const AnsiString& text, const AnsiString&, UINT flags) {
    boxes.push_back(text);
    EXPECT_EQ(flags & 0xF, unsigned(MB_OK));
    return IDOK;
  });

  TMainForm* form = CreateWindow();
  EXPECT_NE(form->OpenResult, 0);
  const int64_t opened = pc::Now();
  Application->Run();

  EXPECT_EQ(boxes, std::vector<std::string>{c.message});
  EXPECT_LT(pc::Now() - opened, kTick) << "a tick ran";
  EXPECT_EQ(Application->MainForm, nullptr);
  EXPECT_EQ(out_.str().find("paVideo=green"), std::string::npos);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedOpen, ::testing::ValuesIn(OpenFailures()),
                         [](const ::testing::TestParamInfo<FailCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ostreltest
