/* A program of someone else's: it opens the Vornak card the way the suite's programs do
 * (the NT driver on Windows NT, the virtual device elsewhere), takes packets for a few
 * seconds and prints the page numbers of the headers, then tunes to an empty channel and
 * back and checks that the video stops and returns. Exit status 0 when all of it worked. */
#include <stdio.h>
#include <windows.h>

#include "vornak.h"

#define STATION_KHZ 49750
#define EMPTY_KHZ 200000

static const char* const kOpenTexts[] = {"",
                                         "VXD Not Found",
                                         "Channel Is Allready Opened",
                                         "Vornak Card not Found",
                                         "Bin File Error",
                                         "Download Error"};

/* Takes packets for `ms` milliseconds: all that wait, then a pause of 20 ms. */
static int Collect(DWORD ms, int* headers, int* lastPage) {
  int packets = 0;
  const DWORD end = GetTickCount() + ms;
  while (GetTickCount() < end) {
    DecodedPacket p;
    while (VornakGetPacket(&p) != VORNAK_ROW_NO_PACKET) {
      ++packets;
      if (p.Row == 0 && VornakPageNumFromPacket(&p) != VORNAK_NUMBER_ERROR) {
        ++*headers;
        *lastPage = VornakPageNumFromPacket(&p);
      }
    }
    Sleep(20);
  }
  return packets;
}

int main(void) {
  OSVERSIONINFOA version;
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  const int nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  const int32_t result = nt ? VornakCreateNT() : VornakCreateM(-1);
  if (result != VORNAK_OPEN_OK) {
    printf("open: %s\n", result >= 0 && result <= 5 ? kOpenTexts[result] : "?");
    VornakFree();
    return 1;
  }
  VornakPageNumInHex(1);
  VornakSetTuner(STATION_KHZ);

  int headers = 0, page = 0;
  const int32_t irq0 = VornakGetIRQCount();
  const int on = Collect(3000, &headers, &page);
  const int32_t irq1 = VornakGetIRQCount();
  printf("%s link, tuner %s: %d packets, %d headers, page %X, %d interrupts\n",
         nt ? "NT driver" : "virtual device", VornakTunerPresent() ? "fitted" : "absent", on,
         headers, page, irq1 - irq0);

  VornakSetTuner(EMPTY_KHZ);
  int none = 0;
  Collect(200, &none, &page); /* what was already on its way */
  const int32_t irq2 = VornakGetIRQCount();
  const int away = Collect(1000, &none, &page);
  const int32_t irq3 = VornakGetIRQCount();
  printf("tuned away: %d packets, %d interrupts\n", away, irq3 - irq2);

  VornakSetTuner(STATION_KHZ);
  int again = 0;
  const int back = Collect(3000, &again, &page);
  const int32_t irq4 = VornakGetIRQCount();
  printf("tuned back: %d packets, %d headers, %d interrupts\n", back, again, irq4 - irq3);
  VornakFree();

  const int ok = on > 0 && headers > 0 && page >= 0x100 && page <= 0x8FF && irq1 > irq0 &&
                 away == 0 && irq3 == irq2 && back > 0 && again > 0 && irq4 > irq3;
  puts(ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
