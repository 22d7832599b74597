// The byte work of a numbered copy of the virtual device vornakm.vxd: where the device's
// name and identifier stand in the image, and how a copy for another channel is patched.
// Plain code without windows; the cloner's form calls it.
#ifndef VXDCLONE_H
#define VXDCLONE_H

#include <cstdint>
#include <string>
#include <string_view>

// The identifier of the copy for channel character `ch`: 0x7FEE + (ch - '0'), the master's
// 0x7FEE belonging to channel "0". Characters count as their unsigned code.
uint16_t DeviceIDOf(char ch);

// The smallest position p, start <= p <= size - pattern length, where `data` holds the
// pattern; -1 when there is none. Positions count bytes from 0.
int FindPattern(std::string_view pattern, int start, int size, const char* data);

enum class ClonePatch {
  Patched,
  BadFile,     // fewer than six copies of the name after byte 0
  IdNotFound,  // not exactly two copies of the identifier after byte 0
};

// Turns the master image into the copy for channel `ch`: the first six "VORNAKM" after
// byte 0 become "VORNAK" + ch, both 0xEE 0x7F pairs after byte 0 the identifier of ch.
// On a failure the image is left partly patched and must not be written.
ClonePatch PatchImage(std::string& image, char ch);

// Whether `text` can stand in a file name: printable ASCII without a path separator, a dot
// or any of :*?"<>| (the channel character is part of the copy's file name).
bool FitsFileName(std::string_view text);

#endif
