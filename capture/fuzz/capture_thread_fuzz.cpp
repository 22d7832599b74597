// Fuzz target for the capture thread: any packets (42 bytes each, address bytes as
// received) through the receiver library into a running thread, in the magazine and
// reception modes the input's length picks. The store it builds over all inputs must stay
// in order: pages by number without duplicates, each page's subpages by number without
// duplicates, only pages 100 to 899 and rows as many as a page in progress holds; at most
// one waiting snapshot per page; and the quality counts must account for every packet.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

#include "capture_rig.h"
#include "threadmessages.h"
#include "vornakth.h"

namespace {

void CheckStore(TPages& store) {
  for (int i = 0; i < store.Count; ++i) {
    TPage* page = store.Page(i);
    if (i > 0 && store.Page(i - 1)->PageNumber >= page->PageNumber) std::abort();
    if (page->PageNumber < 0x100 || page->PageNumber > 0x899 || page->Count == 0) std::abort();
    for (int j = 0; j < page->Count; ++j) {
      const TSubPage* sub = page->SubPage(j);
      if (j > 0 && page->SubPage(j - 1)->SubPageNumber >= sub->SubPageNumber) std::abort();
      if (sub->PageNumber != page->PageNumber) std::abort();
      if (sub->RowCount < 1 || sub->RowCount >= TPageInProgress::kRowBufferSize) std::abort();
      if (sub->Row(0)[kRowNumberByte] != 0) std::abort();  // the header comes first
    }
  }
  std::set<int> waiting;
  for (int i = 0; i < ChangeQueue->Count; ++i)
    if (!waiting.insert(static_cast<TPage*>(ChangeQueue->ItemAt(i))->PageNumber).second)
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testcapture::Rig rig;
  static const TMagazineMode kModes[] = {TMagazineMode::Serial, TMagazineMode::Parallel,
                                         TMagazineMode::Auto};
  // Between inputs the thread waits for packets; on the virtual clock it does not run
  // while this one does.
  rig.thread->Magazines = kModes[size % 3];
  rig.thread->Reception = size / 3 % 2 ? TReceptionMode::Mend : TReceptionMode::Strict;
  rig.Ask(WM_GETQUALITY);  // counts start from zero
  rig.Run();
  rig.answers.clear();

  const size_t packets = size / 42;
  for (size_t i = 0; i < packets; ++i) {
    uint8_t text[40];
    std::copy(data + 42 * i + 2, data + 42 * i + 42, text);
    rig.tele->QueueRaw(data[42 * i], data[42 * i + 1], text);
  }
  rig.Run();
  rig.Ask(WM_GETQUALITY);
  rig.Run();
  const std::vector<MSG> quality = rig.Take(WM_QUALITY);
  if (quality.size() != 1 || quality[0].wParam + size_t(quality[0].lParam) != packets) std::abort();
  // The window takes a snapshot now and then.
  if (size % 5 == 0) {
    rig.Ask(WM_GETPAGE);
    rig.Run();
    delete rig.thread->Handover.exchange(nullptr);
  }
  rig.answers.clear();
  CheckStore(*rig.thread->Pages);
  return 0;
}
