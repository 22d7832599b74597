// The capture thread: polls the receiver library for packets, assembles the rows behind
// each page header into a subpage, files complete subpages in the page store, keeps the
// reception counters and answers the main window's requests (threadmessages.h).
//
// The main window creates the one instance in CaptureThread, reads OpenResult, sets
// Window and resumes it; destroying it stops the thread, frees the store and closes the
// card.
#ifndef CAPTURE_VORNAKTH_H
#define CAPTURE_VORNAKTH_H

#include <atomic>
#include <cstdint>

#include <windows.h>

#include <Classes.hpp>
#include <SysUtils.hpp>
#include <System.hpp>
#include <vornak.h>

#include "captureoptions.h"
#include "pagestore.h"
#include "receptionmender.h"
#include "threadmessages.h"

// One page being collected: RowBuffer[0] is its header, the rest its packets in order
// of arrival. While Discard is set, rows are ignored until the next header.
struct TPageInProgress {
  static constexpr int kRowBufferSize = 60;

  int Collected = 0;
  int CurSubPage = -1;
  int CurPage = 0;  // 0: none yet
  bool Discard = true;
  bool NumberMended = false;  // mend mode: its header's number had a wrong bit
  DecodedPacket RowBuffer[kRowBufferSize];
};

class tvornak : public TThread {
 public:
  static constexpr int kMagazines = 8;

  // Opens the card (the Windows 95 family: the virtual device of `channel`, -1 the
  // default one; Windows NT: the tele driver) and creates the page store. The thread
  // stays suspended.
  explicit tvornak(int channel);
  // Stops the thread if it was started, frees the store and the change queue, closes
  // the card.
  ~tvornak() override;

  // Main thread, on WM_HEADERREADY: takes the waiting header text and frees the slot.
  void TakeHeader(AnsiString& text);

  // Packets since the last quality report, by whether their address decoded.
  uint16_t GoodPackets = 0;
  uint16_t BadPackets = 0;
  // Which rows make up a page; set before the thread is resumed.
  TMagazineMode Magazines = TMagazineMode::Serial;
  // What is done with reception errors; set before the thread is resumed.
  TReceptionMode Reception = TReceptionMode::Strict;
  // The row assembler: the page in progress of each magazine, by magazine byte (0 is
  // magazine 8). In serial mode only the first is used, whatever the magazine.
  TPageInProgress InProgress[kMagazines];
  TPages* Pages = nullptr;
  // In mend mode: what each subpage's receptions have brought, merged.
  TReceptionMender Mender;
  // The header text mailbox: 32 characters, filled by the capture thread only while
  // empty, emptied by TakeHeader.
  AnsiString HeaderText;
  // The snapshot mailbox: set by the capture thread only while null, in answer to
  // WM_GETPAGE; the main window takes the snapshot on WM_PAGE and sets it to null.
  // Atomic so that each side sees the other's hand-over complete.
  std::atomic<TPage*> Handover{nullptr};
  int OpenResult = 0;
  HWND Window = nullptr;  // set once before the thread is resumed

 protected:
  void Execute() override;

 private:
  // The next packet, decoded by the library or, in mend mode, here with error correction;
  // false when none waits.
  bool TakePacket();
  void ProcessRecord(const DecodedPacket& record);
  void HandleHeader(const DecodedPacket& header);
  // The page in progress that a packet of this magazine belongs to.
  TPageInProgress& PageOf(int magazine);
  // Files the page when it was collected whole and intact (in mend mode: merges it into
  // what is held), and drops its rows.
  void EndPage(TPageInProgress& page);
  // Mend mode: a packet whose address could not be read may have been the header that
  // ended a page in progress; the rows collected since would go to the wrong page, so
  // the reception is dropped (what is held stays).
  void AbandonAfterLostHeader(int magazine);
  void OfferHeaderText(const DecodedPacket& header);
  void HandleMessage(const MSG& msg);

  // Mend mode: the packet being processed is a header whose number was mended.
  bool numberMended_ = false;
  // HeaderText holds a text the window has not taken yet.
  std::atomic<bool> headerWaiting_{false};
};

extern tvornak* CaptureThread;

#endif
