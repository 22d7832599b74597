/*
 * Checks a driver image held in memory. Its header must be 64-bit, little-endian, for the
 * processor this library runs on, and a loadable module with a segment table. Every load or
 * dynamic segment must lie within the bytes, and both kinds must be present. An empty result means
 * the image passed; otherwise the text names the failed check, with byte counts when the image is
 * cut short.
 */
#include "nt/driver_image.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>

namespace nt {
namespace {

// The processor this kernel runs on, from its own header as mapped.
uint16_t OwnMachine() {
  Dl_info info{};
  // dladdr on this library's own function gives the base its header is mapped at. When that fails
  // the result is EM_NONE, so any image with a nonzero machine then counts as made for another
  // processor.
  if (!dladdr(reinterpret_cast<void*>(&OwnMachine), &info) || !info.dli_fbase) return EM_NONE;
  return static_cast<const Elf64_Ehdr*>(info.dli_fbase)->e_machine;
}

// [offset, offset + size) within `total` bytes, without overflow.
bool Within(uint64_t offset, uint64_t size, uint64_t total) {
  // Subtracting from total rather than adding to offset keeps a huge size from wrapping: offset
  // 10, size UINT64_MAX and total 100 fail.
  return offset <= total && size <= total - offset;
}

}  // namespace

std::string CheckDriverImage(const std::string& bytes) {
  Elf64_Ehdr header;
  if (bytes.size() < sizeof header) return "not a driver image: too short for a header";
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return "not a driver image: no module header";
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_machine != OwnMachine())
    return "not a driver image: made for another processor";
  if (header.e_type != ET_DYN) return "not a driver image: not a loadable module";
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0)
    return "not a driver image: no segment table";
  const uint64_t table = uint64_t(header.e_phnum) * sizeof(Elf64_Phdr);
  if (!Within(header.e_phoff, table, bytes.size()))
    return "truncated: " + std::to_string(bytes.size()) + " bytes, the segment table ends at " +
           std::to_string(header.e_phoff + table);
  bool loadable = false, dynamic = false;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    loadable |= segment.p_type == PT_LOAD;
    dynamic |= segment.p_type == PT_DYNAMIC;
    if (segment.p_filesz > segment.p_memsz)
      return "not a driver image: a segment larger in the file than in memory";
    if (!Within(segment.p_offset, segment.p_filesz, bytes.size()))
      return "truncated: " + std::to_string(bytes.size()) + " bytes, a segment ends at " +
             std::to_string(segment.p_offset + segment.p_filesz);
  }
  if (!loadable || !dynamic) return "not a driver image: no loadable segments";
  return "";
}

}  // namespace nt
