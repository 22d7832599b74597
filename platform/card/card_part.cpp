#include "card/card_part.h"

#include "air/air_part.h"
#include "card_window.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/part.h"
#include "pc/thread.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace card {
namespace {

struct Installed {
  int number = 0;
  int irq = 0;
  std::unique_ptr<Card> card;
  std::atomic<bool> stop{false};
  std::unique_ptr<pc::Thread> controller;
};

const pc::PartKind kCards{"card"};

// The cards of one machine; they go as the part shuts down, last first.
class CardSet : public pc::Part {
 public:
  explicit CardSet(pc::IsaBus& bus) : pc::Part(kCards), bus_(bus) {}
  ~CardSet() override;

  std::vector<std::unique_ptr<Installed>> cards;

 private:
  pc::IsaBus& bus_;
};

// The microcontroller's main loop: sleep until something is due, do it, raise the line.
void RunController(Installed& in) {
  pc::IsaBus& bus = pc::Machine::Get().bus();
  // Where wake-ups cost the host a switch the clock allows slack, and the controller looks
  // around only that often (a field, which a running card needs anyway). Register accesses
  // move the loader on by themselves, so only the end of a stop waits longer.
  const int64_t slack = pc::TimerSlack();
  const int64_t idleTick = std::max(kIdleTick, slack);
  while (!in.stop.load()) {
    const int64_t now = pc::Now();
    const int64_t next = in.card->NextEvent(now, idleTick);
    if (next > now) {
      // What is due may come that much late: the controller wakes on the last field
      // boundary within the slack and does the late work first, then the field's own.
      const int64_t wake = std::max(next, (next + slack) / air::kFieldMicros * air::kFieldMicros);
      pc::SleepExactly(wake - now);
      if (wake > next && !in.stop.load() && in.card->Advance(next)) bus.RaiseIrq(in.irq);
    }
    if (in.stop.load()) break;
    if (in.card->Advance(pc::Now())) bus.RaiseIrq(in.irq);
  }
}

// Above the tuner's highest band, with room to spare.
constexpr double kHighestTunedMHz = 1000;

// What a card section says, checked.
struct CardKeys {
  std::string section;
  int line = 0;  // of Base=, else of the section header
  int number = 1;
  uint32_t base = 0xD0000;
  int irq = 10;
  bool tuner = true;
  std::optional<double> tunedMHz;
  double noise = 0;
  std::optional<uint64_t> seed;
  int64_t blockDelay = kBlockDelay;
};

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

CardKeys ReadCard(const pc::Profile& profile, const pc::IniSection& section) {
  CardKeys c;
  c.section = section.name;
  c.line = section.Find("Base") ? section.Find("Base")->line : section.line;
  const int number = pc::SplitNumberedName(section.name).second;
  if (!pc::EqualNoCase(section.name, "Card") && number < 2)
    profile.Fail(section.line, "the first card is [Card], the second [Card2]");
  c.number = number == 0 ? 1 : number;
  auto integer = [&](const char* key, int64_t low, int64_t high, int64_t fallback) {
    const pc::IniEntry* entry = section.Find(key);
    if (!entry) return fallback;
    const int64_t value = *pc::ParseInteger(entry->value);
    if (value < low || value > high)
      profile.Fail(entry->line, std::string(key) + " must be between " + std::to_string(low) +
                                    " and " + std::to_string(high) + ", not " + entry->value);
    return value;
  };
  c.base = uint32_t(integer("Base", 0, 0xFFF000, c.base));
  if (c.base % cardwin::kSize != 0)
    profile.Fail(section.Find("Base")->line, "Base must be a multiple of 0x1000");
  c.irq = int(integer("IRQ", 0, 15, c.irq));
  c.tuner = integer("Tuner", 0, 1, 1) != 0;
  if (const pc::IniEntry* tuned = section.Find("Tuned")) {
    c.tunedMHz = pc::ParseNumber(tuned->value);
    if (!(*c.tunedMHz >= 0 && *c.tunedMHz <= kHighestTunedMHz))
      profile.Fail(tuned->line, "Tuned is a frequency from 0 to " +
                                    std::to_string(int(kHighestTunedMHz)) + " MHz, not " +
                                    pc::Quoted(tuned->value));
  }
  if (const pc::IniEntry* noise = section.Find("Noise")) {
    c.noise = *pc::ParseNumber(noise->value);
    if (!(c.noise >= 0 && c.noise <= 0.5))
      profile.Fail(noise->line, "the noise is a bit error rate from 0 to 0.5, not " + noise->value);
  }
  if (const pc::IniEntry* seed = section.Find("Seed"))
    c.seed = uint64_t(*pc::ParseInteger(seed->value));
  c.blockDelay = integer("LoaderDelay", 0, 60000, kBlockDelay / 1000) * 1000;
  return c;
}

// Where Tuned= says, or on the first station on the air; on a divider step, as a program
// would have left it.
std::optional<int64_t> PowerOnKHz(const CardKeys& c, const air::Air& air) {
  const std::optional<int64_t> kHz = c.tunedMHz
                                         ? std::optional<int64_t>(int64_t(*c.tunedMHz * 1000 + 0.5))
                                         : air.FirstCarrierKHz();
  if (!kHz) return std::nullopt;
  return KHzOfDivider(DividerOfKHz(*kHz));
}

std::unique_ptr<pc::Part> Boot(pc::Machine& machine) {
  const pc::Profile& profile = machine.profile();
  auto owned = std::make_unique<CardSet>(machine.bus());
  CardSet& set = *owned;
  std::vector<CardKeys> cards;
  for (const pc::IniSection* section : profile.SectionsNamed("Card"))
    cards.push_back(ReadCard(profile, *section));
  std::sort(cards.begin(), cards.end(),
            [](const CardKeys& a, const CardKeys& b) { return a.number < b.number; });
  // Two cards whose windows overlap would answer the same addresses.
  for (size_t i = 0; i < cards.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (cards[i].base < cards[j].base + cardwin::kSize &&
          cards[j].base < cards[i].base + cardwin::kSize)
        profile.Fail(cards[i].line, "[" + cards[i].section + "] at " + Hex(cards[i].base) +
                                        " overlaps [" + cards[j].section + "] at " +
                                        Hex(cards[j].base) + ": give each card a Base of its own");
  for (const CardKeys& c : cards) {
    auto in = std::make_unique<Installed>();
    in->number = c.number;
    in->irq = c.irq;
    air::AirSettings reception;
    reception.noise = c.noise;
    reception.seed = c.seed.value_or(uint64_t(c.number));
    air::Air air = air::ReceiverOnTheAir(reception);
    Card::Settings settings;
    settings.tunerFitted = c.tuner;
    settings.powerOnKHz = PowerOnKHz(c, air);
    settings.bootLocalMicros = machine.boot_local_micros();
    settings.blockDelay = c.blockDelay;
    settings.name = "card " + std::to_string(c.number);
    settings.base = c.base;
    in->card = std::make_unique<Card>(settings, std::move(air));
    try {
      machine.bus().MapCard(c.section, {c.base, cardwin::kSize, c.irq}, in->card.get());
    } catch (const std::invalid_argument& taken) {
      profile.Fail(c.line,
                   "[" + c.section + "] cannot sit at " + Hex(c.base) + ": " + taken.what());
    }
    Installed* raw = in.get();
    in->controller = std::make_unique<pc::Thread>(
        "card " + std::to_string(c.number) + " controller", [raw] { RunController(*raw); });
    set.cards.push_back(std::move(in));
  }
  return owned;
}

CardSet::~CardSet() {
  for (auto& in : cards) in->stop.store(true);
  for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
    (*it)->controller.reset();  // waits for the loop to notice
    bus_.Unmap((*it)->card.get());
  }
  cards.clear();
}

}  // namespace

Card* FindCard(int number) {
  pc::Machine* machine = pc::Machine::Running();
  if (!machine) return nullptr;
  CardSet* set = machine->Find<CardSet>(kCards);
  if (!set) return nullptr;
  for (auto& in : set->cards)
    if (in->number == number) return in->card.get();
  return nullptr;
}

}  // namespace card

// The card as a part of the machine: booted when the profile has a [Card] section.
PC_PART_ENTRY(pc::PartDescription* part) {
  part->name = "card";
  part->order = pc::kOrderHardware;
  part->sections = {{"Card", /*numbered=*/true}};
  part->keys = {
      {"Card", "Base", pc::ValueKind::Integer},       {"Card", "IRQ", pc::ValueKind::Integer},
      {"Card", "Tuner", pc::ValueKind::Integer},      {"Card", "Tuned", pc::ValueKind::Number},
      {"Card", "Noise", pc::ValueKind::Number},       {"Card", "Seed", pc::ValueKind::Integer},
      {"Card", "LoaderDelay", pc::ValueKind::Integer}};
  part->boot = card::Boot;
}
