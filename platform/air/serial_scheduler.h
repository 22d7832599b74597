// Serial-mode transmission (magazines one after another): each page goes out as its
// header followed by its rows, the next page's header ending it. A cycle through all pages
// ends with a time-filling header (page xFF), which also fills the air when no page is on.
// The clock in the headers, the subpage shown and the pages on air all follow the time of
// the field being sent, so a run on the emulated clock is repeatable.
#pragma once

#include "air/programme.h"

#include <deque>
#include <map>

namespace air {

class SerialScheduler : public Source {
 public:
  explicit SerialScheduler(std::unique_ptr<Programme> programme);
  bool NextField(const FieldTime& t, std::vector<PacketBytes>& out) override;

 private:
  void QueuePage(const TtiPage& page, const FieldTime& t);
  void QueueFiller(const FieldTime& t);
  size_t SubpageIndex(const TtiPage& page, const FieldTime& t);

  std::unique_ptr<Programme> programme_;
  std::deque<PacketBytes> queue_;
  PageList cycle_;
  size_t next_ = 0;
  std::map<int, int64_t> timesSent_;  // page -> transmissions, for cycle-counted rotation
};

}  // namespace air
