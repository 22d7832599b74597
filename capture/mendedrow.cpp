#include "mendedrow.h"

#include <bit>

#include "paritytable.h"

namespace {

bool GoodParity(uint8_t byte) {
  return ParityTable()[byte] != 255;
}

}  // namespace

int TMendedRow::Agreement(const Version& version, const uint8_t* data) {
  int agreeing = 0, differing = 0;
  for (int i = 0; i < kColumns; ++i) {
    const Cell& cell = version.cells[i];
    if (!GoodParity(data[i]) || cell.votes == 0) continue;
    if (data[i] == cell.shown) {
      ++agreeing;
      continue;
    }
    // Both bytes have odd parity, so they differ in an even number of bits; four or more
    // flipped bits in one byte do not happen at any bit error rate worth receiving.
    if (std::popcount(unsigned(data[i] ^ cell.shown)) >= 4) return -1;
    if (++differing == 2) return -1;
  }
  return agreeing;
}

void TMendedRow::Vote(Cell& cell, uint8_t byte) {
  if (byte == cell.shown) {
    if (cell.votes < kMaxVotes) ++cell.votes;
    cell.rivalVotes = 0;  // a rival must come in copies one after the other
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

TMendedRow::Version& TMendedRow::NewVersion(const uint8_t* data) {
  Version made;
  for (int i = 0; i < kColumns; ++i) {
    if (GoodParity(data[i]))
      made.cells[i] = {data[i], 1, kGap, 0};
    else if (held_)
      made.cells[i].shown = versions_[shown_].cells[i].shown;  // until a good copy comes
  }
  if (versions_.size() < kMaxVersions) {
    versions_.push_back(made);
    shown_ = versions_.size() - 1;
  } else {
    shown_ = 0;
    for (size_t v = 1; v < versions_.size(); ++v)
      if (versions_[v].lastSeen < versions_[shown_].lastSeen) shown_ = v;
    versions_[shown_] = made;
  }
  return versions_[shown_];
}

void TMendedRow::Take(const uint8_t* data) {
  // The version the copy agrees with most; the one shown when it agrees as well.
  int best = -1;
  size_t match = 0;
  for (size_t v = 0; v < versions_.size(); ++v) {
    const int agreement = Agreement(versions_[v], data);
    if (agreement > best || (agreement == best && held_ && v == shown_)) {
      best = agreement;
      match = v;
    }
  }
  Version* version;
  if (best < 0) {
    version = &NewVersion(data);
  } else {
    version = &versions_[match];
    for (int i = 0; i < kColumns; ++i)
      if (GoodParity(data[i])) Vote(version->cells[i], data[i]);
    shown_ = match;
  }
  version->lastSeen = ++copies_;
  held_ = true;
}

void TMendedRow::Write(uint8_t* data) const {
  for (int i = 0; i < kColumns; ++i) data[i] = held_ ? versions_[shown_].cells[i].shown : kGap;
}
