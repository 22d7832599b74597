/*
 * Turns a byte stream of MPEG transport stream packets into teletext PES packets for one PID.
 * Bytes go through the framer into TakePacket, which drops other or broken packets, checks
 * continuity and scrambling, and routes each payload either to a section collector (PAT and PMTs,
 * handled by TakeSection) or to PES assembly (TakePesPayload, ClosePes). Decoded PES packets pass
 * through Deliver: until a PID is chosen they are held per PID, and ConsiderChoice picks one from
 * the PMTs, from the first PID that carried teletext, or after a timeout; Choose then replays what
 * that PID held, and Prune drops every other stream. Finish must follow the last Feed to flush a
 * cut packet, close open PES packets and force a choice.
 */
#include "air/ts_demux.h"

#include "air/air_trace.h"

#include <algorithm>
#include <cinttypes>
#include <utility>

namespace air {
namespace {

// Teletext PES packets come once a frame, 25 a second. Without a PAT after two seconds of
// them the stream is taken to have no PSI; with a PAT, its PMTs get ten seconds.
constexpr uint64_t kPesWithoutPat = 50;
constexpr uint64_t kPesWithoutPmts = 250;

// PIDs have 13 bits, so slots_ is indexed directly by PID.
constexpr size_t kPidCount = 0x2000;

// Used in traces and reasons; 1068 becomes "0x42C".
std::string Hex(uint16_t pid) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", unsigned(pid));
  return text;
}

}  // namespace

// Always names the packets, PES and lines, then only the damage counts that are non-zero, as in "0
// TS packets, 0 teletext PES, 0 lines; 1 packet cut short".
std::string Describe(const TsCounts& c) {
  // Each count with its noun, singular and plural.
  const auto count = [](uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = count(c.packets, "TS packet", "TS packets") + ", " +
                     count(c.pes, "teletext PES", "teletext PES") + ", " +
                     count(c.lines, "line", "lines");
  const struct {
    uint64_t n;
    const char* one;
    const char* many;
  } damage[] = {
      {c.skippedBytes, "byte skipped", "bytes skipped"},
      {c.cutPackets, "packet cut short", "packets cut short"},
      {c.transportErrors, "packet in error", "packets in error"},
      {c.continuityGaps, "continuity gap", "continuity gaps"},
      {c.scrambled, "scrambled", "scrambled"},
      {c.badSections, "bad PSI section", "bad PSI sections"},
      {c.badPes, "PES packet not clean", "PES packets not clean"},
      {c.badUnits, "bad data unit", "bad data units"},
  };
  for (const auto& d : damage)
    if (d.n) text += "; " + count(d.n, d.one, d.many);
  return text;
}

// Per-PID state. psi, pes and ignored are its roles, and at most one of them is set at a time.
struct TsDemux::Stream {
  bool psi = false;      // carries the PAT or a PMT
  bool pes = false;      // PES packets are put together here
  bool ignored = false;  // carries something else
  // −1 until the first packet with a payload, so that packet is never counted as a gap.
  int lastContinuity = -1;
  SectionCollector sections;
  std::vector<uint8_t> pesBytes;
  bool pesOpen = false;
  bool skipping = false;  // inside the rest of a PES packet already given up
  bool carriedTeletext = false;
  std::vector<TeletextPes> held;  // while the PID is not yet chosen
};

// A given PID is chosen at once: TakePacket then passes only its packets, and PSI is never
// followed. Otherwise only the PAT PID starts as PSI, and PMT PIDs are added from the PAT.
TsDemux::TsDemux(std::string name, std::optional<uint16_t> pid, Output output)
    : name_(std::move(name)), output_(std::move(output)), slots_(kPidCount) {
  if (pid)
    Choose(*pid, "as given");
  else
    StreamOf(kPatPid).psi = true;
}

TsDemux::~TsDemux() = default;

// slots_ holds a 1-based index into streams_, with 0 for untracked.
TsDemux::Stream* TsDemux::Find(uint16_t pid) const {
  const uint16_t slot = slots_[pid];
  return slot ? streams_[slot - 1].get() : nullptr;
}

TsDemux::Stream& TsDemux::StreamOf(uint16_t pid) {
  if (Stream* s = Find(pid)) return *s;
  streams_.push_back(std::make_unique<Stream>());
  pids_.push_back(pid);
  // After push_back, the size is the new index plus one, which is the 1-based slot; at most 8192
  // streams fit in uint16_t.
  slots_[pid] = uint16_t(streams_.size());
  return *streams_.back();
}

void TsDemux::Feed(const uint8_t* data, size_t size) {
  // The framer calls TakePacket for each whole 188-byte packet, so packets split across Feed calls
  // arrive whole.
  framer_.Feed(data, size, [this](const uint8_t* p) { TakePacket(p); });
}

void TsDemux::Finish() {
  framer_.Finish([this](const uint8_t* p) { TakePacket(p); });
  TraceFraming();
  for (size_t i = 0; i < streams_.size(); ++i)
    if (streams_[i]->pesOpen) ClosePes(pids_[i], *streams_[i], false);
  // final makes the choice patient, so a PID is chosen if any carried teletext.
  ConsiderChoice(true);
  // After Finish, only the chosen stream, if any, remains.
  Prune();
}

TsCounts TsDemux::counts() const {
  TsCounts c = counts_;
  // Framing counts come from the framer; badSections adds the live streams to what Prune folded
  // into counts_.
  c.packets = framer_.counts().packets;
  c.skippedBytes = framer_.counts().skippedBytes;
  c.cutPackets = framer_.counts().cutPackets;
  for (const auto& s : streams_) c.badSections += s->sections.badSections();
  return c;
}

// Traces only the increase since the previous call.
void TsDemux::TraceFraming() {
  const TsFramer::Counts& now = framer_.counts();
  if (now.skippedBytes != traced_.skippedBytes)
    Trace("%s: %" PRIu64 " bytes between packets skipped", name_.c_str(),
          now.skippedBytes - traced_.skippedBytes);
  if (now.cutPackets != traced_.cutPackets)
    Trace("%s: %" PRIu64 " TS packet(s) cut short, skipped", name_.c_str(),
          now.cutPackets - traced_.cutPackets);
  traced_ = now;
}

void TsDemux::TakePacket(const uint8_t* p) {
  TraceFraming();
  const uint64_t number = framer_.counts().packets;
  const uint16_t pid = uint16_t((p[1] & 0x1F) << 8 | p[2]);
  // Once a PID is chosen, other PIDs are dropped before the error check, so their damage never
  // enters the counts.
  if (pid == kNullPid || (chosen_ && pid != *chosen_)) return;  // other services' damage too
  const std::optional<TsHeader> h = ParseTsHeader(p);
  if (!h || h->transportError) {
    ++counts_.transportErrors;
    Trace("%s: TS packet %" PRIu64 " in error, skipped", name_.c_str(), number);
    return;
  }
  Stream* s = Find(pid);
  if (!s) {
    // A PID not seen before is followed from a PES packet start of private stream 1 on.
    if (!h->unitStart || h->payloadSize < 4) return;
    const uint8_t* q = h->payload;
    s = &StreamOf(pid);
    // A start code 00 00 01 followed by private stream 1 makes the PID a PES stream. Any other
    // start leaves it ignored, unless Choose later names it.
    if (q[0] == 0 && q[1] == 0 && q[2] == 1 && q[3] == kPrivateStream1)
      s->pes = true;
    else
      s->ignored = true;
  }
  if (s->ignored) return;

  const Continuity continuity = CheckContinuity(*s, *h);
  // A repeated packet is dropped silently.
  if (continuity == Continuity::kDuplicate) return;
  if (continuity == Continuity::kGap) {
    ++counts_.continuityGaps;
    Trace("%s: continuity gap on PID %s at TS packet %" PRIu64, name_.c_str(), Hex(pid).c_str(),
          number);
  }
  const bool scrambled = h->scrambling != 0;
  if (scrambled) {
    ++counts_.scrambled;
    Trace("%s: TS packet %" PRIu64 " on PID %s is scrambled, skipped", name_.c_str(), number,
          Hex(pid).c_str());
  }
  // A gap or scrambling loses a piece of what was being assembled. The section is discarded, an
  // open PES closes as lost, and skipping keeps later continuations from counting as badPes. A
  // scrambled payload is then dropped; a gap packet's payload is still used.
  if (continuity == Continuity::kGap || scrambled) {
    // What was being put together lacks a piece now.
    s->sections.Lost();
    if (s->pesOpen) ClosePes(pid, *s, true);
    s->skipping = true;
    if (scrambled) return;
  }
  if (h->hasPayload) {
    if (s->psi)
      s->sections.Add(
          *h, [&](const uint8_t* section, size_t size) { TakeSection(pid, section, size); });
    else if (s->pes)
      TakePesPayload(pid, *s, *h);
  }
  // Pruning waits until the end of a packet, because Choose may run inside Deliver while a Stream
  // reference is still in use.
  if (chosen_ && !pruned_) Prune();
}

// After 15, a counter of 0 is OK, 15 again is a duplicate, and 2 is a gap. A discontinuity flag
// accepts any value.
TsDemux::Continuity TsDemux::CheckContinuity(Stream& s, const TsHeader& h) {
  // The counter steps with each packet that has a payload; a packet may be sent twice.
  if (!h.hasPayload) return Continuity::kOk;
  const int last = s.lastContinuity;
  s.lastContinuity = h.continuity;
  if (last < 0 || h.discontinuity) return Continuity::kOk;
  if (h.continuity == last) return Continuity::kDuplicate;
  return h.continuity == ((last + 1) & 0x0F) ? Continuity::kOk : Continuity::kGap;
}

void TsDemux::TakeSection(uint16_t pid, const uint8_t* section, size_t size) {
  if (chosen_) return;
  if (pid == kPatPid) {
    const auto pat = ParsePat(section, size);
    if (!pat) return;
    // The section list is sized from the last section number; a PAT with a different count resets
    // the sections and the programme list.
    if (patSections_.size() != size_t(pat->last) + 1) {  // a new or changed PAT
      patSections_.assign(size_t(pat->last) + 1, false);
      programmes_.clear();
    }
    // Already-seen section numbers are ignored, so a repeated PAT adds no programmes twice.
    if (pat->number >= patSections_.size() || patSections_[pat->number]) return;
    patSections_[pat->number] = true;
    for (const auto& programme : pat->programmes) {
      if (programme.pmtPid == kPatPid || programme.pmtPid == kNullPid) continue;
      programmes_.push_back(programme);
      Stream& pmt = StreamOf(programme.pmtPid);
      // A PID already tracked in another role is reset to a fresh stream before it becomes PSI.
      if (!pmt.psi) pmt = Stream{};
      pmt.psi = true;
    }
  } else if (const auto pmt = ParsePmt(section, size)) {
    // Keyed by programme number; a later PMT replaces an earlier one.
    pmts_[pmt->programme] = *pmt;
  }
  ConsiderChoice(false);
}

void TsDemux::TakePesPayload(uint16_t pid, Stream& s, const TsHeader& h) {
  if (h.unitStart) {
    // A new start first closes the previous PES; for a PES with no declared size, this is how it
    // ends.
    if (s.pesOpen) ClosePes(pid, s, false);
    s.pesBytes.assign(h.payload, h.payload + h.payloadSize);
    s.pesOpen = true;
    s.skipping = false;
  } else if (s.pesOpen) {
    s.pesBytes.insert(s.pesBytes.end(), h.payload, h.payload + h.payloadSize);
  } else {
    // Data without its start counts once per run of skipped packets, and only on a PID that
    // matters.
    if (!s.skipping && (s.carriedTeletext || chosen_ == pid)) {
      ++counts_.badPes;
      Trace("%s: PES data without its start on PID %s, skipped", name_.c_str(), Hex(pid).c_str());
    }
    s.skipping = true;
    return;
  }
  // The header is parsed again as bytes accumulate, until it is complete.
  const PesStart start = ParsePesStart(s.pesBytes.data(), s.pesBytes.size());
  switch (start.kind) {
    case PesStart::kIncomplete:
      return;
    case PesStart::kTeletext:
      // A size of 0 means no declared length: such a PES closes at the next start or at Finish.
      if (start.size != 0 && s.pesBytes.size() >= start.size) ClosePes(pid, s, false);
      return;
    case PesStart::kOther:
      // Before a choice, a PID whose private stream 1 is not teletext is dropped, and the reset
      // discards its buffer and counter. Once it has carried teletext, or is chosen, such a PES
      // counts as badPes.
      if (!chosen_ && !s.carriedTeletext) {  // some other service in private stream 1
        s = Stream{};
        s.ignored = true;
        return;
      }
      break;
    case PesStart::kScrambled:
      ++counts_.scrambled;
      Trace("%s: scrambled PES packet on PID %s, skipped", name_.c_str(), Hex(pid).c_str());
      s.pesOpen = false;
      s.skipping = true;
      return;
    case PesStart::kBroken:
      break;
  }
  ++counts_.badPes;
  Trace("%s: PES packet on PID %s does not start as teletext, skipped", name_.c_str(),
        Hex(pid).c_str());
  s.pesOpen = false;
  s.skipping = true;
}

void TsDemux::ClosePes(uint16_t pid, Stream& s, bool lost) {
  s.pesOpen = false;
  const PesStart start = ParsePesStart(s.pesBytes.data(), s.pesBytes.size());
  // Whole only when not lost, teletext, and either of no declared size or filled to it.
  const bool whole = !lost && start.kind == PesStart::kTeletext &&
                     (start.size == 0 || s.pesBytes.size() >= start.size);
  // Lost PES packets are already counted by the caller as a gap or scrambled.
  if (!whole && !lost) {
    ++counts_.badPes;
    Trace("%s: PES packet on PID %s cut short", name_.c_str(), Hex(pid).c_str());
  }
  if (start.kind != PesStart::kTeletext) return;
  // Bounded by both the declared size and what arrived: a declared 376 bytes with 300 buffered
  // gives 300.
  const size_t end = start.size == 0 ? s.pesBytes.size() : std::min(start.size, s.pesBytes.size());
  TeletextPes pes;
  pes.pts = start.pts;
  // The decoder is told whether the PES is whole, and it returns how many units it rejected.
  const size_t rejected =
      DecodeDataUnits(s.pesBytes.data() + start.dataStart, end - start.dataStart, whole, pes);
  if (rejected) {
    counts_.badUnits += rejected;
    Trace("%s: %zu teletext data units of a wrong form on PID %s, skipped", name_.c_str(), rejected,
          Hex(pid).c_str());
  }
  Deliver(pid, s, std::move(pes));
}

void TsDemux::Deliver(uint16_t pid, Stream& s, TeletextPes&& pes) {
  // For the chosen PID, PES packets are counted and handed out. After a choice, other PIDs are
  // dropped; before one, they are held.
  if (chosen_ == pid) {
    ++counts_.pes;
    counts_.lines += pes.lines.size();
    if (output_.pes) output_.pes(std::move(pes));
    return;
  }
  if (chosen_) return;
  if (!s.carriedTeletext) {
    s.carriedTeletext = true;
    // Kept in the order PIDs first carried teletext, for the fallback choice.
    teletextPids_.push_back(pid);
  }
  s.held.push_back(std::move(pes));
  // Counts held PES packets across all PIDs; this count drives both timeouts.
  ++pesWhileChoosing_;
  ConsiderChoice(false);
}

// A PMT-marked teletext stream is taken once every PMT of a complete PAT has arrived, or on
// patience. Otherwise the first PID that carried teletext is taken under the same condition, or
// after 50 PES packets if no PAT was ever seen.
void TsDemux::ConsiderChoice(bool final) {
  if (chosen_) return;
  const bool patWhole =
      !patSections_.empty() &&
      std::all_of(patSections_.begin(), patSections_.end(), [](bool b) { return b; });
  // It starts false while the PAT is incomplete, so a marked stream then waits for patience.
  bool pmtsWhole = patWhole;
  std::optional<std::pair<uint16_t, uint16_t>> marked;  // PID and programme
  for (const auto& programme : programmes_) {
    const auto pmt = pmts_.find(programme.number);
    if (pmt == pmts_.end()) {
      pmtsWhole = false;
      continue;
    }
    for (const auto& stream : pmt->second.streams)
      if (stream.teletext && !marked) marked = {{stream.pid, programme.number}};
  }
  // 250 held PES packets are ten seconds of teletext.
  const bool patient = final || pesWhileChoosing_ >= kPesWithoutPmts;
  if (marked && (pmtsWhole || patient)) {
    char why[96];
    std::snprintf(why, sizeof why, "the first teletext stream in the PMT of programme %u",
                  unsigned(marked->second));
    Choose(marked->first, why);
    return;
  }
  if (teletextPids_.empty()) return;
  if (pmtsWhole || patient)
    Choose(teletextPids_.front(), "the first PID that carried teletext; no PMT marks one");
  else if (patSections_.empty() && pesWhileChoosing_ >= kPesWithoutPat)
    Choose(teletextPids_.front(), "the first PID that carried teletext; the stream has no PAT");
}

// The PID takes the PES role even if it was PSI or ignored. Its held PES packets are replayed
// through Deliver in order, so they are counted and output; the other PIDs' held packets go with
// Prune.
void TsDemux::Choose(uint16_t pid, const std::string& why) {
  chosen_ = pid;
  Trace("%s: teletext PID %s, %s", name_.c_str(), Hex(pid).c_str(), why.c_str());
  if (output_.chosen) output_.chosen(pid, why);
  Stream& s = StreamOf(pid);
  s.psi = false;
  s.ignored = false;
  s.pes = true;
  std::vector<TeletextPes> held = std::move(s.held);
  // Cleared explicitly because a moved-from vector's contents are unspecified.
  s.held.clear();
  for (TeletextPes& pes : held) Deliver(pid, s, std::move(pes));
}

// Forgets every stream but the chosen one (not while one of them is in use).
void TsDemux::Prune() {
  // Marks the prune as done, so TakePacket prunes only once after a choice.
  pruned_ = true;
  std::unique_ptr<Stream> kept;
  for (size_t i = 0; i < streams_.size(); ++i) {
    slots_[pids_[i]] = 0;
    if (chosen_ && pids_[i] == *chosen_)
      kept = std::move(streams_[i]);
    else
      counts_.badSections += streams_[i]->sections.badSections();
  }
  streams_.clear();
  pids_.clear();
  if (kept) {
    streams_.push_back(std::move(kept));
    pids_.push_back(*chosen_);
    // The kept stream is streams_[0], so its slot is 1.
    slots_[*chosen_] = 1;
  }
  // The PSI state is no longer consulted once ConsiderChoice returns early after a choice.
  programmes_.clear();
  pmts_.clear();
  teletextPids_.clear();
}

}  // namespace air
