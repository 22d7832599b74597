// One text row of a subpage as merged from its receptions. A row may come in several
// versions (the broadcaster changes it, or sends a carousel of texts under one subpage
// number), so the row keeps the versions it has seen, each merged from the copies that
// match it, and shows the one the latest copy matched. Within a version, each of the 40
// positions holds the character most copies agreed on, so a character damaged in one
// reception is outvoted by the others:
// - a character with a parity error never replaces the one held;
// - two flipped bits in one byte pass the parity check, so a character that differs from
//   the one held by a pair of bits is taken only when as many copies in a row brought it
//   as brought the held one (at most kMaxVotes are counted);
// - a copy that differs from a version in two characters or more, or in one that no pair
//   of flipped bits explains, is not that version. When it matches none, it is a new
//   version and is shown as it came, except where it has parity errors: there the
//   characters shown before stay until a good copy comes.
// Where no good copy of a position has ever come, the row holds kGap.
//
// Why a vote and versions: on the 2006 recording with one bit in a thousand wrong
// (reception_bench), taking the newest good copy of each character left 0.13 % of the rows
// garbled at the end, a vote without versions 0.17 % (carousels kept starting the vote
// over), the vote within versions 0.007 %.
#ifndef CAPTURE_MENDEDROW_H
#define CAPTURE_MENDEDROW_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TMendedRow {
 public:
  static constexpr int kColumns = 40;
  // Shown where no good copy came: even parity, so it reads as a reception error.
  static constexpr uint8_t kGap = 0x00;
  // Copies counted for a character; more would make a real change wait longer.
  static constexpr uint8_t kMaxVotes = 2;
  // Versions remembered; beyond them the one least recently seen is forgotten.
  static constexpr size_t kMaxVersions = 8;

  bool Held() const { return held_; }
  // One received copy of the row's 40 data bytes.
  void Take(const uint8_t* data);
  // The row is blank (the page was erased and this row not sent); the versions seen are
  // remembered for when it comes again.
  void Forget() { held_ = false; }
  // The 40 data bytes shown.
  void Write(uint8_t* data) const;

 private:
  struct Cell {
    uint8_t shown = kGap;
    uint8_t votes = 0;  // 0: no good copy of this version here yet
    uint8_t rival = kGap;
    uint8_t rivalVotes = 0;
  };
  struct Version {
    std::array<Cell, kColumns> cells{};
    uint64_t lastSeen = 0;
  };
  static void Vote(Cell& cell, uint8_t byte);
  // How many good characters of the copy agree with the version, or -1 when it is not
  // that version.
  static int Agreement(const Version& version, const uint8_t* data);
  Version& NewVersion(const uint8_t* data);

  bool held_ = false;
  size_t shown_ = 0;  // index into versions_, when held_
  uint64_t copies_ = 0;
  std::vector<Version> versions_;
};

#endif
