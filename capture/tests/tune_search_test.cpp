// The tuner dialog's searches against what the antenna receives: the real capture thread
// on the emulated card, one station on the air, and the stand-in for the main window
// reporting video from the card's interrupt count every 100 ms. All in virtual time.
#include <gtest/gtest.h>

#include "card/card.h"
#include "card/cards.h"
#include "tuner_desk.h"

namespace tunertest {
namespace {

// On CCIR channel E5, three channels above E2.
constexpr const char* kStation = "175.25=builtin\n";

struct SearchEnd {
  std::string shown;
  std::string channel;
  bool video = false;
  int64_t tookMs = 0;
  int64_t tunedKHz = -1;
};

// Shows the dialog at `startMhz`, lets the card settle there for a second, runs the search
// that `start` begins and notes where it ended.
SearchEnd Search(double startMhz, std::function<void(TTunerForm*)> start) {
  TunerDesk desk({.air = kStation});
  SearchEnd end;
  desk.At(1000, [&] {
    const int64_t began = pc::Now();
    start(desk.tuner);
    end.tookMs = (pc::Now() - began) / 1000;
    end.shown = desk.tuner->edFreq->Text;
    end.channel = desk.tuner->cbChannel->Text;
    end.video = desk.tuner->VideoPresent;
    pc::Sleep(50'000);  // for the capture thread to have tuned
    end.tunedKHz = card::FindCard(1)->TunedKHz().value_or(-1);
    vcl::user::Click(desk.tuner->btClose);
  });
  desk.host->ShowTuner(startMhz);
  return end;
}

// From 45 MHz (E2 nearest) the search steps E3, E4 and E5, and finds video on E5.
TEST(TunerOnAir, ChannelSearchUpStopsOnTheChannelWithAStation) {
  const SearchEnd end = Search(45, [](TTunerForm* t) { vcl::user::Click(t->btAutoUp); });
  EXPECT_EQ(end.shown, "175.25");
  EXPECT_EQ(end.channel, "E5");
  EXPECT_TRUE(end.video);
  EXPECT_EQ(end.tunedKHz, 175250);
  EXPECT_NEAR(end.tookMs, 3 * 300, 2);
}

// Upwards in 0.05 MHz steps, the first frequency within the station's capture range
// (±0.25 MHz) shows a picture.
TEST(TunerOnAir, FineSearchStopsOnTheFirstStepWithinTheCaptureRange) {
  const SearchEnd end = Search(174.5, [](TTunerForm* t) {
    vcl::user::Click(t->cbFine);
    vcl::user::Click(t->btAutoUp);
  });
  EXPECT_EQ(end.shown, "175.00");
  EXPECT_TRUE(end.video);
  EXPECT_EQ(end.tunedKHz, 175000);
  EXPECT_NEAR(end.tookMs, 10 * 300, 2);
}

}  // namespace
}  // namespace tunertest
