// Takes the teletext out of a transport stream: frames the packets, follows the
// programme tables to the teletext PID (or takes the PID it is given), puts the PES
// packets of that PID together and decodes their data units. Damage is counted and
// skipped: bytes between packets, packets cut short or marked in error, continuity gaps,
// scrambled packets, PES packets that do not start cleanly or are cut short, data units
// of the wrong form. Each is also written to the air's trace as it is found.
//
// Without a PID the first stream that a PMT marks with a teletext descriptor is taken, in
// the order of the PAT and of each PMT. Until the PAT and every PMT it names have come,
// the PES packets of every PID that carries teletext are kept; a stream without PSI
// takes the first PID that carried teletext.
#pragma once

#include "air/psi.h"
#include "air/teletext_pes.h"
#include "air/ts_packet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace air {

struct TsCounts {
  uint64_t packets = 0;          // transport packets framed
  uint64_t skippedBytes = 0;     // bytes that belonged to no packet
  uint64_t cutPackets = 0;       // packets cut short
  uint64_t transportErrors = 0;  // packets marked as not corrected by the demodulator
  uint64_t continuityGaps = 0;   // places where packets of a followed PID are missing
  uint64_t scrambled = 0;        // scrambled packets (or PES packets) of a followed PID
  uint64_t badSections = 0;      // PSI sections lost or failing their CRC
  uint64_t badPes = 0;           // teletext PES packets that did not start cleanly or were cut
  uint64_t badUnits = 0;         // teletext data units of a wrong length or framing code
  uint64_t pes = 0;              // teletext PES packets decoded (whole or in part)
  uint64_t lines = 0;            // teletext packets delivered
  uint64_t damage() const {
    return skippedBytes + cutPackets + transportErrors + continuityGaps + scrambled + badSections +
           badPes + badUnits;
  }
};

// The counts as one line for the trace: "1987 TS packets, 916 PES, 6412 lines; ...".
std::string Describe(const TsCounts& counts);

class TsDemux {
 public:
  struct Output {
    std::function<void(TeletextPes&&)> pes;  // the teletext of the chosen PID, in order
    // The PID is known: `why` says how it was chosen, for the program's messages.
    std::function<void(uint16_t pid, const std::string& why)> chosen;
  };

  // `name` starts every trace line. `pid`: the teletext PID, or nothing to find it.
  TsDemux(std::string name, std::optional<uint16_t> pid, Output output);
  ~TsDemux();

  void Feed(const uint8_t* data, size_t size);
  // The input has ended: a last packet cut short and a PES packet left open are dealt with,
  // and a PID not yet chosen is chosen from what has come.
  void Finish();

  TsCounts counts() const;
  std::optional<uint16_t> pid() const { return chosen_; }

 private:
  struct Stream;  // what is known and collected of one PID
  enum class Continuity { kOk, kDuplicate, kGap };

  void TakePacket(const uint8_t* p);
  Continuity CheckContinuity(Stream& s, const TsHeader& h);
  void TakeSection(uint16_t pid, const uint8_t* section, size_t size);
  void TakePesPayload(uint16_t pid, Stream& s, const TsHeader& h);
  void ClosePes(uint16_t pid, Stream& s, bool whole);
  void Deliver(uint16_t pid, Stream& s, TeletextPes&& pes);
  void ConsiderChoice(bool final);
  void Choose(uint16_t pid, const std::string& why);
  Stream* Find(uint16_t pid) const;
  Stream& StreamOf(uint16_t pid);
  void TraceFraming();  // what the framer skipped since the last packet
  void Prune();

  std::string name_;
  Output output_;
  TsFramer framer_;
  TsFramer::Counts traced_;  // framer counts already in the trace
  TsCounts counts_;
  std::optional<uint16_t> chosen_;
  // The PIDs looked at so far, each with its stream; slots_ gives a PID's place + 1.
  std::vector<std::unique_ptr<Stream>> streams_;
  std::vector<uint16_t> pids_;
  std::vector<uint16_t> slots_;
  bool pruned_ = false;  // the streams other than the chosen one are gone

  // While choosing: the programme tables and the PIDs that carried teletext.
  std::vector<PatSection::Programme> programmes_;
  std::vector<bool> patSections_;        // which sections of the PAT have come
  std::map<uint16_t, PmtSection> pmts_;  // by programme number
  std::vector<uint16_t> teletextPids_;   // in the order their first teletext PES ended
  uint64_t pesWhileChoosing_ = 0;
};

}  // namespace air
