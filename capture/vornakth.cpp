// The capture thread's life and its message protocol.
#include "vornakth.h"

#include "mendedpacket.h"

tvornak* CaptureThread = nullptr;

namespace {

// How long the thread sleeps when the library has no packet.
constexpr DWORD kIdleSleepMs = 20;

DWORD PlatformId() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) ? info.dwPlatformId : VER_PLATFORM_WIN32s;
}

}  // namespace

tvornak::tvornak(int channel) : TThread(true) {
  Priority = tpHigher;
  switch (PlatformId()) {
    case VER_PLATFORM_WIN32_WINDOWS:
      OpenResult = VornakCreateM(channel);
      break;
    case VER_PLATFORM_WIN32_NT:
      OpenResult = VornakCreateNT();
      break;
    default:
      break;  // nothing to open on any other platform
  }
  // Page numbers are hexadecimal everywhere in the program.
  VornakPageNumInHex(1);
  Pages = new TPages;
  ChangeQueue = new TCollection(100, 10);
}

tvornak::~tvornak() {
  if (!Suspended) {
    Terminate();
    WaitFor();
  }
  delete Pages;
  Pages = nullptr;
  delete ChangeQueue;
  ChangeQueue = nullptr;
  // A snapshot handed over but never taken (the window went first) is freed with us.
  delete Handover.exchange(nullptr);
  VornakFree();
}

void tvornak::TakeHeader(AnsiString& text) {
  if (!headerWaiting_.load(std::memory_order_acquire)) {
    text.clear();
    return;
  }
  text = HeaderText;
  HeaderText.clear();
  headerWaiting_.store(false, std::memory_order_release);
}

void tvornak::Execute() {
  // Packets come first: requests are looked at only when the library has none, and
  // the request to end only after that.
  for (;;) {
    while (TakePacket()) {
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) HandleMessage(msg);
    Sleep(kIdleSleepMs);
    if (Terminated) return;
  }
}

bool tvornak::TakePacket() {
  // Each fetch asks the library whether a packet waits in the same call, so a packet
  // costs one call into the library.
  if (Reception == TReceptionMode::Strict) {
    DecodedPacket record;
    if (VornakGetPacket(&record) == VORNAK_ROW_NO_PACKET) return false;
    ProcessRecord(record);
    return true;
  }
  // Correcting an address needs the bytes as received, which the library's decoding
  // does not keep.
  TVornakPacket received;
  if (VornakGetHWPacket(&received) == VORNAK_ROW_NO_PACKET) return false;
  const TMendedPacket mended = MendPacket(received.TTXPacket);
  if (mended.lostHeaderOf != kNoLostHeader) AbandonAfterLostHeader(mended.lostHeaderOf);
  numberMended_ = mended.numberMended;
  ProcessRecord(mended.record);
  return true;
}

void tvornak::HandleMessage(const MSG& msg) {
  switch (msg.message) {
    case WM_GETIRQCOUNT:
      PostMessageA(Window, WM_IRQCOUNT, 0, static_cast<LPARAM>(VornakGetIRQCount()));
      break;
    case WM_GETQUALITY:
      PostMessageA(Window, WM_QUALITY, GoodPackets, BadPackets);
      GoodPackets = 0;
      BadPackets = 0;
      break;
    case WM_GETPAGE: {
      // The window has not taken the previous snapshot yet: it asks again next tick.
      if (Handover.load() != nullptr) break;
      const int waiting = ChangeQueue->Count;
      if (waiting > 0) {
        TPage* oldest = static_cast<TPage*>(ChangeQueue->ItemAt(0));
        ChangeQueue->DeleteAt(0);
        Handover.store(oldest);
      }
      PostMessageA(Window, WM_PAGE, 0, waiting);
      break;
    }
    case WM_PURGE:
      PurgePages(Pages);
      if (Reception == TReceptionMode::Mend) Mender.ForgetMissing(Pages);
      break;
    case WM_TUNE:
      VornakSetTuner(static_cast<int32_t>(msg.lParam));
      break;
    default:
      break;  // anything else is dropped
  }
}
