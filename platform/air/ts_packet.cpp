#include "air/ts_packet.h"

namespace air {

std::optional<TsHeader> ParseTsHeader(const uint8_t* p) {
  TsHeader h;
  h.transportError = p[1] & 0x80;
  h.unitStart = p[1] & 0x40;
  h.pid = uint16_t((p[1] & 0x1F) << 8 | p[2]);
  h.scrambling = p[3] >> 6;
  const int adaptation = p[3] >> 4 & 3;
  h.continuity = p[3] & 0x0F;
  if (adaptation == 0) return std::nullopt;  // reserved: the packet is to be discarded
  size_t at = 4;
  if (adaptation & 2) {
    const size_t length = p[4];
    // With a payload the field leaves at least one byte of it; without, it fills the packet.
    if (adaptation == 3 ? length > 182 : length != 183) return std::nullopt;
    if (length > 0) h.discontinuity = p[5] & 0x80;
    at = 5 + length;
  }
  h.hasPayload = adaptation & 1;
  if (h.hasPayload) {
    h.payload = p + at;
    h.payloadSize = kTsPacketSize - at;
  }
  return h;
}

TsFramer::Chain TsFramer::ChainAt(size_t at, bool final) const {
  const size_t n = buffer_.size();
  if (buffer_[at] != kTsSync) return Chain::No;
  if (at + kTsPacketSize < n)
    return buffer_[at + kTsPacketSize] == kTsSync ? Chain::Yes : Chain::No;
  if (!final) return Chain::Unknown;
  return at + kTsPacketSize == n ? Chain::Yes : Chain::Cut;
}

TsFramer::Step TsFramer::Next(bool final, size_t* skip) {
  const size_t n = buffer_.size();
  if (at_ >= n) return Step::Wait;
  if (!locked_) return Hunt(final, skip);
  switch (ChainAt(at_, final)) {
    case Chain::Yes:
      return Step::Packet;
    case Chain::Unknown:
      return Step::Wait;
    case Chain::Cut:
      ++counts_.cutPackets;
      *skip = n - at_;
      locked_ = false;
      return Step::Skip;
    case Chain::No:
      break;
  }
  // The next packet does not follow. When one starts inside this packet, the stream was
  // cut here and this packet is incomplete; otherwise it is whole and something else
  // follows it.
  for (size_t q = at_ + 1; q < at_ + kTsPacketSize; ++q) {
    const Chain chain = ChainAt(q, final);
    if (chain == Chain::Unknown) return Step::Wait;
    if (chain == Chain::Yes) {
      ++counts_.cutPackets;
      *skip = q - at_;
      return Step::Skip;
    }
  }
  locked_ = false;
  return Step::Packet;
}

TsFramer::Step TsFramer::Hunt(bool final, size_t* skip) {
  const size_t n = buffer_.size();
  size_t q = at_;
  Chain chain = Chain::No;
  while (q < n && (chain = ChainAt(q, final)) == Chain::No) ++q;
  if (q > at_) {  // bytes that belong to no packet
    *skip = q - at_;
    counts_.skippedBytes += *skip;
    return Step::Skip;
  }
  switch (chain) {
    case Chain::Yes:
      locked_ = true;
      return Step::Packet;
    case Chain::Cut:
      ++counts_.cutPackets;
      *skip = n - at_;
      return Step::Skip;
    default:
      return Step::Wait;
  }
}

void TsFramer::Compact(bool final) {
  if (final || at_ >= buffer_.size()) {
    if (final) locked_ = false;
    buffer_.clear();
    at_ = 0;
  } else if (at_ > buffer_.size() / 2) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + ptrdiff_t(at_));
    at_ = 0;
  }
}

}  // namespace air
