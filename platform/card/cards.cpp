/*
 * Installs the emulated cards that the profile lists and removes them again. Boot builds each card
 * from its profile section, with its own reception, power-on tuning and loader delay, maps its
 * window on the bus and starts one controller thread per card. Each controller sleeps until its
 * card's NextEvent, calls Advance and raises the card's IRQ line when a field asks for it.
 * Shutdown stops every controller before unmapping the cards in reverse order, and FindCard looks
 * cards up in the running machine.
 */
#include "card/cards.h"

#include "cardwin.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/thread.h"

#include <atomic>
#include <memory>
#include <vector>

namespace card {
namespace {

// The controller thread holds a pointer to this record, so the record must outlive the thread;
// Shutdown joins the thread before clearing the set.
struct Installed {
  int number = 0;
  int irq = 0;
  std::unique_ptr<Card> card;
  std::atomic<bool> stop{false};
  std::unique_ptr<pc::Thread> controller;
};

struct CardSet {
  std::vector<std::unique_ptr<Installed>> cards;
};

// The microcontroller's main loop: sleep until something is due, do it, raise the line.
void RunController(Installed& in) {
  pc::IsaBus& bus = pc::Machine::Get().bus();
  while (!in.stop.load()) {
    const int64_t now = pc::Now();
    // NextEvent's default idle tick wakes the loop at least every kIdleTick (10 ms), so a stop
    // request is noticed within about one sleep.
    const int64_t next = in.card->NextEvent(now);
    if (next > now) pc::Sleep(next - now);
    // Checked again after the sleep, so a card whose stop was requested during the sleep is not
    // advanced.
    if (in.stop.load()) break;
    if (in.card->Advance(pc::Now())) bus.RaiseIrq(in.irq);
  }
}

// Tuned= wins over the first [Air] station. For example, 559.25 MHz gives 559250.5, which is
// truncated to 559250 kHz before snapping to a divider step.
std::optional<int64_t> PowerOnKHz(const pc::Profile& profile, const pc::CardProfile& c) {
  const std::string tuned = profile.Get(c.section, "Tuned");
  std::optional<double> mhz;
  if (!tuned.empty())
    mhz = pc::ParseNumber(tuned);
  else if (!profile.air().empty())
    mhz = profile.air().front().mhz;
  if (!mhz) return std::nullopt;
  // The tuner stands on a divider step, as a program would have left it.
  return KHzOfDivider(DividerOfKHz(int64_t(*mhz * 1000 + 0.5)));
}

air::Air BuildAir(const pc::Profile& profile, const pc::CardProfile& c) {
  std::vector<air::StationSpec> stations;
  for (const pc::AirEntry& entry : profile.air())
    stations.push_back({entry.key, entry.source, "[Air] " + entry.key});
  air::AirSettings settings;
  settings.resolve = [&profile](const std::string& path) { return profile.Resolve(path); };
  // By default each card's bit errors differ by card number; a Seed value that does not parse
  // becomes 1.
  settings.seed = uint64_t(c.number);
  settings.realClock = profile.clock() == pc::ClockMode::Real;
  if (const std::string noise = profile.Get(c.section, "Noise"); !noise.empty())
    settings.noise = pc::ParseNumber(noise).value_or(-1);
  if (const std::string seed = profile.Get(c.section, "Seed"); !seed.empty())
    settings.seed = uint64_t(pc::ParseInteger(seed).value_or(1));
  size_t failed = 0;
  auto built = air::Air::Build(stations, settings, &failed);
  if (!built) {
    // A failure index past the last station is reported at the card's Noise line.
    const int line = failed < profile.air().size() ? profile.air()[failed].line
                                                   : profile.LineOf(c.section, "Noise");
    profile.Fail(line, built.error());
  }
  return std::move(built.value());
}

void Boot() {
  pc::Machine& machine = pc::Machine::Get();
  const pc::Profile& profile = machine.profile();
  CardSet& set = machine.State<CardSet>();
  for (const pc::CardProfile& c : profile.cards()) {
    auto in = std::make_unique<Installed>();
    in->number = c.number;
    in->irq = c.irq;
    Card::Settings settings;
    settings.tunerFitted = c.tuner != 0;
    settings.powerOnKHz = PowerOnKHz(profile, c);
    settings.bootLocalMicros = machine.boot_local_micros();
    if (const std::string delay = profile.Get(c.section, "LoaderDelay"); !delay.empty()) {
      const int64_t ms = pc::ParseInteger(delay).value_or(-1);
      // A value that does not parse becomes -1 and so fails this range check.
      if (ms < 0 || ms > 60000)
        profile.Fail(profile.LineOf(c.section, "LoaderDelay"),
                     "LoaderDelay must be between 0 and 60000 ms, not " + delay);
      // Milliseconds to microseconds: 30 gives 30000, the same as kBlockDelay.
      settings.blockDelay = ms * 1000;
    }
    in->card = std::make_unique<Card>(settings, BuildAir(profile, c));
    machine.bus().Map(c.base, cardwin::kSize, in->card.get());
    Installed* raw = in.get();
    in->controller = std::make_unique<pc::Thread>("card " + std::to_string(c.number) + " controller",
                                                  [raw] { RunController(*raw); });
    set.cards.push_back(std::move(in));
  }
}

void Shutdown() {
  pc::Machine& machine = pc::Machine::Get();
  CardSet& set = machine.State<CardSet>();
  // All stop flags are set first, so every controller winds down while the others are being
  // joined.
  for (auto& in : set.cards) in->stop.store(true);
  for (auto it = set.cards.rbegin(); it != set.cards.rend(); ++it) {
    (*it)->controller.reset();  // waits for the loop to notice
    machine.bus().Unmap((*it)->card.get());
  }
  set.cards.clear();
}

// Runs during static initialisation, so the keys and the component exist before any profile is
// read.
const bool registered = [] {
  pc::AddProfileKey("Card", "Noise", pc::ValueKind::Number);
  pc::AddProfileKey("Card", "Seed", pc::ValueKind::Integer);
  pc::AddProfileKey("Card", "LoaderDelay", pc::ValueKind::Integer);
  pc::RegisterComponent({"card", pc::kOrderHardware, Boot, Shutdown});
  return true;
}();

}  // namespace

Card* FindCard(int number) {
  pc::Machine* machine = pc::Machine::Running();
  if (!machine) return nullptr;
  for (auto& in : machine->State<CardSet>().cards)
    if (in->number == number) return in->card.get();
  return nullptr;
}

}  // namespace card
