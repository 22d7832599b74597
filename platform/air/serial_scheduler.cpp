/*
 * Feeds the air in serial mode from a Programme. NextField pulls packets from queue_, refilling it
 * one page at a time from the current cycle. When a cycle runs out it queues a time-filling header
 * and asks the programme for the next cycle. QueuePage picks the subpage through SubpageIndex and
 * builds its header from the subpage status. timesSent_ persists across cycles, so rotation
 * counted by transmissions continues from one cycle to the next.
 */
#include "air/serial_scheduler.h"

#include "air/header_text.h"

namespace air {
namespace {

constexpr int kFillerPage = 0x8FF;
constexpr int kFillerSubcode = 0x3F7F;

// Maps the subpage status bits to the header control bits; C11 is forced on.
HeaderControl ControlOf(uint16_t status) {
  HeaderControl c;
  c.erase = status & kStatusErase;
  c.newsflash = status & 0x01;
  c.subtitle = status & 0x02;
  c.suppressHeader = status & 0x04;
  c.update = status & 0x08;
  c.interrupted = status & 0x10;
  c.inhibitDisplay = status & 0x20;
  c.serial = true;  // whatever the file says, this service sends serially
  c.nationalOption = NationalOptionOf(status);
  return c;
}

}  // namespace

SerialScheduler::SerialScheduler(std::unique_ptr<Programme> programme)
    : programme_(std::move(programme)) {}

bool SerialScheduler::NextField(const FieldTime& t, std::vector<PacketBytes>& out) {
  // Appends up to kPacketsPerField packets after whatever out already holds, and always returns
  // true.
  const size_t limit = out.size() + kPacketsPerField;
  while (out.size() < limit) {
    if (queue_.empty()) {
      if (next_ < cycle_.size()) {
        // QueuePage may queue nothing for a page not marked for transmission, so the loop checks
        // again.
        QueuePage(*cycle_[next_++], t);
        continue;
      }
      QueueFiller(t);
      cycle_ = programme_->PagesOnAir(t);
      next_ = 0;
      // An empty programme sends only the filler header, so such a field carries one packet.
      if (cycle_.empty()) {
        // Nothing on air: the time-filling header alone keeps the clock going.
        out.push_back(queue_.front());
        queue_.pop_front();
        break;
      }
    }
    out.push_back(queue_.front());
    queue_.pop_front();
  }
  return true;
}

// Every call counts as a transmission, even for a single subpage or one then left unsent. Timed
// example: 3 subpages, cycleSeconds 8, 20 s since boot gives step 2 and index 2. Counted example:
// sent 5 with period 2 gives step 2 and index 2.
size_t SerialScheduler::SubpageIndex(const TtiPage& page, const FieldTime& t) {
  const int64_t count = int64_t(page.subpages.size());
  const int64_t sent = timesSent_[page.number]++;
  if (count <= 1) return 0;
  const int64_t period = page.cycleSeconds > 0 ? page.cycleSeconds : 1;
  const int64_t step = page.cycleTimed ? t.sinceBoot / 1000000 / period : sent / period;
  return size_t(step % count);
}

void SerialScheduler::QueuePage(const TtiPage& page, const FieldTime& t) {
  const size_t index = SubpageIndex(page, t);
  const TtiSubpage& sub = page.subpages[index];
  if (!(sub.status & kStatusTransmit)) return;
  const HeaderControl control = ControlOf(sub.status);
  // Rotating subpages need distinct subcodes; files that leave them 0 get 1, 2, 3...
  const int subcode = sub.subcode == 0 && page.subpages.size() > 1 ? int(index) + 1 : sub.subcode;
  const int magazine = page.number >> 8;
  queue_.push_back(
      HeaderPacket(page.number, subcode, control,
                   HeaderText(programme_->Name(), page.number, t.local, control.nationalOption)));
  // Row 0 is skipped because the header was built above from the page number and the service name.
  for (const auto& [row, text] : sub.rows)
    if (row > 0) queue_.push_back(RowPacket(magazine, row, text));
  if (sub.links) queue_.push_back(LinkPacket(page.number, *sub.links));
}

// Page 0x8FF with subcode 0x3F7F, default control bits and the programme's national option.
void SerialScheduler::QueueFiller(const FieldTime& t) {
  HeaderControl control;
  control.nationalOption = programme_->NationalOption();
  queue_.push_back(
      HeaderPacket(kFillerPage, kFillerSubcode, control,
                   HeaderText(programme_->Name(), kFillerPage, t.local, control.nationalOption)));
}

}  // namespace air
