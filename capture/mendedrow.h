// One text row of a subpage as merged from its receptions. For each of its 40 positions it
// holds the character most receptions agreed on, so a character damaged in one reception
// is outvoted by the others:
// - a character with a parity error never replaces the one held;
// - two flipped bits in one byte pass the parity check, so a character that differs from
//   the one held by a pair of bits is taken only when as many receptions in a row brought
//   it as brought the held one (at most kMaxVotes are counted);
// - a copy that differs in two characters or more, or in one that no pair of flipped
//   bits explains, is a new version of the row and replaces it, except where it has
//   parity errors: there the old characters stay until a good copy comes.
// Where no good copy of a position has ever come, the row holds kGap.
#ifndef CAPTURE_MENDEDROW_H
#define CAPTURE_MENDEDROW_H

#include <array>
#include <cstdint>

class TMendedRow {
 public:
  static constexpr int kColumns = 40;
  // Shown where no good copy came: even parity, so it reads as a reception error.
  static constexpr uint8_t kGap = 0x00;
  // Receptions counted for a character; more would make a real change wait longer.
  static constexpr uint8_t kMaxVotes = 2;

  bool Held() const { return held_; }
  // One received copy of the row's 40 data bytes.
  void Take(const uint8_t* data);
  // The row is blank again (the page was erased and this row not sent).
  void Forget() { held_ = false; }
  // The 40 data bytes held.
  void Write(uint8_t* data) const;

 private:
  struct Cell {
    uint8_t shown = kGap;
    uint8_t votes = 0;  // 0: no good copy in this version yet
    uint8_t rival = kGap;
    uint8_t rivalVotes = 0;
  };
  static void Vote(Cell& cell, uint8_t byte);
  bool IsNewVersion(const uint8_t* data) const;

  bool held_ = false;
  std::array<Cell, kColumns> cells_{};
};

#endif
