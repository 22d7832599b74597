/* The 52-byte packet record of the Vornak card: as the card writes it into a packet slot of
 * its window, as the NT driver keeps it in its ring and returns it from a read, as the
 * virtual device hands it out, and as the receiver library's VornakGetHWPacket fills it.
 * Usable from C and C++. */
#ifndef VORNAK_PACKET_H
#define VORNAK_PACKET_H

#include <stdint.h>

#pragma pack(push, 1)

typedef struct TVornakPacket {
  uint8_t TVLineNum;     /* TV line number, bit-reversed (card bit order) */
  uint8_t FramePos;      /* frame position, bit-reversed */
  uint8_t Data0;         /* written by the card, not interpreted */
  uint8_t Data1;         /* written by the card, not interpreted */
  uint8_t TTXPacket[42]; /* two Hamming 8/4 address bytes, then 40 data bytes */
  uint8_t DummyBytes[6]; /* filler */
} TVornakPacket;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TVornakPacket) == 52, "TVornakPacket is 52 bytes");
static_assert(__builtin_offsetof(TVornakPacket, TVLineNum) == 0, "layout");
static_assert(__builtin_offsetof(TVornakPacket, FramePos) == 1, "layout");
static_assert(__builtin_offsetof(TVornakPacket, Data0) == 2, "layout");
static_assert(__builtin_offsetof(TVornakPacket, Data1) == 3, "layout");
static_assert(__builtin_offsetof(TVornakPacket, TTXPacket) == 4, "layout");
static_assert(__builtin_offsetof(TVornakPacket, DummyBytes) == 46, "layout");
#else
_Static_assert(sizeof(TVornakPacket) == 52, "TVornakPacket is 52 bytes");
#endif

#endif
