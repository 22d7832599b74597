/* Receiver library of the Vornak teletext card: exports and packet records.
 *
 * Programs in C or C++ include this header and link libvornak. Every export uses the
 * library's calling convention (the standard Windows convention on 32-bit Windows);
 * arguments and results are 32-bit integers, one-byte Booleans and pointers to
 * records owned by the caller. */
#ifndef VORNAK_VORNAK_H
#define VORNAK_VORNAK_H

#include <stdint.h>

/* TVornakPacket: one packet as the card writes it into a packet slot of its window. */
#include "vornak_packet.h"

#if defined(_WIN32) && !defined(_WIN64)
#define VORNAKAPI __stdcall
#else
#define VORNAKAPI
#endif

#if defined(VORNAK_BUILDING_LIBRARY)
#if defined(_WIN32)
#define VORNAK_EXPORT __declspec(dllexport)
#else
#define VORNAK_EXPORT __attribute__((visibility("default")))
#endif
#else
#define VORNAK_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One-byte Boolean: 0 false, anything else true. */
typedef unsigned char VornakBool;

#pragma pack(push, 1)

/* A packet with its address decoded (42 bytes), as VornakGetPacket fills it. */
typedef struct DecodedPacket {
  uint8_t Magazine; /* 0 to 7 (0 is magazine 8); the raw first address byte when Row is 254 */
  uint8_t Row;      /* 0 to 31; 254 address not decodable; 255 no packet */
  uint8_t Data[40]; /* the data bytes as received */
} DecodedPacket;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DecodedPacket) == 42, "DecodedPacket is 42 bytes");
static_assert(__builtin_offsetof(DecodedPacket, Magazine) == 0, "layout");
static_assert(__builtin_offsetof(DecodedPacket, Row) == 1, "layout");
static_assert(__builtin_offsetof(DecodedPacket, Data) == 2, "layout");
#else
_Static_assert(sizeof(DecodedPacket) == 42, "DecodedPacket is 42 bytes");
#endif

/* Status values of DecodedPacket.Row and of the packet exports. */
#define VORNAK_ROW_BAD_ADDRESS 254
#define VORNAK_ROW_NO_PACKET 255
/* Error value of the page and subpage numbers. */
#define VORNAK_NUMBER_ERROR 254

/* Result codes of the opens. */
#define VORNAK_OPEN_OK 0
#define VORNAK_OPEN_NO_DEVICE 1
#define VORNAK_OPEN_CHANNEL_IN_USE 2
#define VORNAK_OPEN_NO_CARD 3
#define VORNAK_OPEN_IMAGE_ERROR 4
#define VORNAK_OPEN_DOWNLOAD_ERROR 5

/* Device link and packet intake. */
VORNAK_EXPORT int32_t VORNAKAPI VornakCreateM(int32_t channel);                  /* @1 */
VORNAK_EXPORT int32_t VORNAKAPI VornakCreateNT(void);                            /* @2 */
VORNAK_EXPORT int32_t VORNAKAPI VornakCreateD(int32_t unused1, int32_t unused2); /* @3 */
VORNAK_EXPORT void VORNAKAPI VornakFree(void);                                   /* @4 */
VORNAK_EXPORT VornakBool VORNAKAPI VornakPacketReady(void);                      /* @5 */
VORNAK_EXPORT int32_t VORNAKAPI VornakGetHWPacket(TVornakPacket* buffer);        /* @6 */
VORNAK_EXPORT int32_t VORNAKAPI VornakGetPacket(DecodedPacket* record);          /* @7 */
VORNAK_EXPORT int32_t VORNAKAPI VornakGetIRQCount(void);                         /* @8 */

/* Code tables and packet addressing. */
VORNAK_EXPORT int32_t VORNAKAPI VornakFromHemm(int32_t byte);                            /* @9 */
VORNAK_EXPORT int32_t VORNAKAPI VornakFromParity(int32_t byte);                          /* @10 */
VORNAK_EXPORT int32_t VORNAKAPI VornakPageNumFromPacket(const DecodedPacket* header);    /* @11 */
VORNAK_EXPORT int32_t VORNAKAPI VornakSubPageNumFromPacket(const DecodedPacket* header); /* @12 */
VORNAK_EXPORT void VORNAKAPI VornakPageNumInHex(int32_t hex);                            /* @13 */

/* Tuner. */
VORNAK_EXPORT VornakBool VORNAKAPI VornakTunerPresent(void); /* @14 */
VORNAK_EXPORT void VORNAKAPI VornakSetTuner(int32_t kHz);    /* @15 */

#ifdef __cplusplus
}
#endif

#endif
