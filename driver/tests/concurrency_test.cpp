// Two threads reading while the card interrupts as fast as it can, in real time: every
// record the interrupt routine took into the ring is read exactly once, whole, and each
// reader sees them in the order the card delivered them.
#include <algorithm>
#include <cstdio>
#include <atomic>
#include <set>

#include "pc/thread.h"
#include "tele_fixture.h"

namespace {

using namespace teletest;

// Fills all 18 slots with numbered records at every interrupt and notes which records
// the interrupt routine copied out of the window.
class NumberingCard : public testsupport::ScriptedCard {
 public:
  void ReadBlock(uint32_t offset, uint8_t* out, uint32_t count) override {
    ScriptedCard::ReadBlock(offset, out, count);
    if (count == cardwin::kSlotSize && offset >= cardwin::kPacketSlots)
      taken.push_back(Number(out));
  }

  // The next 18 records, lines 6 to 21 and then two more on line 6.
  void NextField() {
    for (int slot = 0; slot < cardwin::kSlotCount; ++slot) {
      TVornakPacket record;
      uint8_t* p = reinterpret_cast<uint8_t*>(&record);
      Fill(p, next_++);
      p[0] = kLine6;
      p[1] = kFrameOk;
      SetRecord(slot, record);
    }
  }

  // Records put in the slots so far.
  uint32_t sent() const { return next_; }

  // Bytes 2 to 5 hold the number, 6 to 51 a pattern derived from it.
  static void Fill(uint8_t* p, uint32_t number) {
    std::memcpy(p + 2, &number, 4);
    for (int i = 6; i < 52; ++i) p[i] = uint8_t(number * 31 + i);
  }
  static uint32_t Number(const uint8_t* p) {
    uint32_t n;
    std::memcpy(&n, p + 2, 4);
    return n;
  }
  static bool Whole(const uint8_t* p) {
    const uint32_t n = Number(p);
    for (int i = 6; i < 52; ++i)
      if (p[i] != uint8_t(n * 31 + i)) return false;
    return p[0] == kLine6 && p[1] == kFrameOk;
  }

  std::vector<uint32_t> taken;  // by the interrupt routine, on the thread that raised it

 private:
  uint32_t next_ = 0;
};

TEST(TeleConcurrency, TwoReadersAndTheCardAtFullRate) {
  const std::string parameters = Parameters(kBase, kIrq);
  pc::testing::TestMachine vm("[Machine]\nClock=real\n" + SystemLines(),
                              {{"system.reg", ServiceRegistry(&parameters)}});
  NumberingCard card;
  pc::Machine::Get().bus().Map(kBase, cardwin::kSize, &card);
  ASSERT_EQ(nt::LoadService("tele"), 0);

  constexpr int kInterrupts = 4000;
  std::atomic<bool> card_done{false};
  std::atomic<int> not_prefix{0};
  std::vector<uint32_t> got[2];
  std::atomic<int> taken_by[2] = {0, 0};
  std::atomic<int> torn{0};

  auto reader = [&](int r) {
    Tele tele;
    ASSERT_TRUE(tele.ok());
    uint8_t record[52];
    for (;;) {
      const bool finished = card_done.load();
      const int n = tele.Read(record, sizeof record);
      if (n == 52) {
        if (!NumberingCard::Whole(record)) torn++;
        got[r].push_back(NumberingCard::Number(record));
        taken_by[r]++;
      } else if (finished) {
        break;  // the card had stopped before this read found the ring empty
      }
    }
  };
  // A busy host may keep one reader from running for a while: the card goes on, within a
  // limit, until both have had a record.
  auto both_read = [&] { return taken_by[0].load() > 0 && taken_by[1].load() > 0; };
  {
    pc::Thread first("reader 1", [&] { reader(0); });
    pc::Thread second("reader 2", [&] { reader(1); });
    pc::Thread feeder("card", [&] {
      for (int i = 0; i < kInterrupts || (!both_read() && i < 100 * kInterrupts); ++i) {
        card.NextField();
        const size_t before = card.taken.size();
        pc::Machine::Get().bus().RaiseIrq(kIrq);
        // A full ring stops the scan: what was kept is the first slots of the field.
        for (size_t k = before; k < card.taken.size(); ++k)
          if (card.taken[k] != uint32_t(i * 18 + (k - before))) not_prefix++;
      }
      card_done = true;
    });
  }
  EXPECT_EQ(torn.load(), 0);
  for (const auto& seen : got)
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "order lost";
  std::vector<uint32_t> all = got[0];
  all.insert(all.end(), got[1].begin(), got[1].end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a record was read twice";
  // Exactly what the interrupt routine kept; the rest was dropped by a full ring.
  EXPECT_EQ(all, card.taken);
  EXPECT_TRUE(std::is_sorted(card.taken.begin(), card.taken.end()));
  EXPECT_EQ(not_prefix.load(), 0) << "records dropped other than by a full ring";
  const int sent = int(card.sent());
  std::printf("records taken %zu of %d, dropped by a full ring %d\n", card.taken.size(), sent,
              sent - int(card.taken.size()));
  EXPECT_FALSE(got[0].empty());
  EXPECT_FALSE(got[1].empty());
  EXPECT_TRUE(nt::UnloadService("tele"));
  EXPECT_TRUE(nt::VerifierFindings().empty());
  pc::Machine::Get().bus().Unmap(&card);
}

}  // namespace
