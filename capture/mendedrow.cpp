#include "mendedrow.h"

#include <bit>

#include "paritytable.h"

namespace {

bool GoodParity(uint8_t byte) {
  return ParityTable()[byte] != 255;
}

}  // namespace

bool TMendedRow::IsNewVersion(const uint8_t* data) const {
  int differing = 0;
  for (int i = 0; i < kColumns; ++i) {
    const Cell& cell = cells_[i];
    if (!GoodParity(data[i]) || cell.votes == 0 || data[i] == cell.shown) continue;
    // Both bytes have odd parity, so they differ in an even number of bits; four or more
    // flipped bits in one byte do not happen at any bit error rate worth receiving.
    if (std::popcount(unsigned(data[i] ^ cell.shown)) >= 4) return true;
    if (++differing == 2) return true;
  }
  return false;
}

void TMendedRow::Vote(Cell& cell, uint8_t byte) {
  if (byte == cell.shown) {
    if (cell.votes < kMaxVotes) ++cell.votes;
    cell.rivalVotes = 0;  // a rival must come in receptions one after the other
    return;
  }
  if (cell.votes == 0) {
    cell = {byte, 1, kGap, 0};
    return;
  }
  if (cell.rivalVotes > 0 && byte == cell.rival) {
    ++cell.rivalVotes;
  } else {
    cell.rival = byte;
    cell.rivalVotes = 1;
  }
  // As many for it as for the held one: the newer wins.
  if (cell.rivalVotes >= cell.votes) {
    cell.shown = cell.rival;
    cell.votes = cell.rivalVotes;
    cell.rivalVotes = 0;
  }
}

void TMendedRow::Take(const uint8_t* data) {
  if (!held_) {
    cells_ = {};
    held_ = true;
  }
  const bool newVersion = IsNewVersion(data);
  for (int i = 0; i < kColumns; ++i) {
    Cell& cell = cells_[i];
    if (!GoodParity(data[i])) {
      // Kept, but from an older version: the next good copy takes the place.
      if (newVersion) cell = {cell.shown, 0, kGap, 0};
      continue;
    }
    if (newVersion)
      cell = {data[i], 1, kGap, 0};
    else
      Vote(cell, data[i]);
  }
}

void TMendedRow::Write(uint8_t* data) const {
  for (int i = 0; i < kColumns; ++i) data[i] = cells_[i].shown;
}
