/*
 * Checks an image file on disk before it is loaded. The file must exist, be a regular file, carry
 * a 64-bit shared-object header, and be at least as long as its segment table, its section table
 * and every segment's bytes in the file. Each needed end comes from TableEnd, so an overflowing
 * header gives UINT64_MAX, which is reported as a damaged header.
 */
#include "driver_file.h"

#include <elf.h>
#include <algorithm>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "pc/host_files.h"

namespace nt::detail {
namespace {

// The end of a table of `count` entries of `size` bytes at `offset`, without overflow.
uint64_t TableEnd(uint64_t offset, uint64_t count, uint64_t size) {
  // For example, offset 64, count 3 and size 56 give 232. A count times size past UINT64_MAX
  // returns UINT64_MAX, which is longer than any file.
  if (count && size > (UINT64_MAX - offset) / count) return UINT64_MAX;
  return offset + count * size;
}

}  // namespace

std::string CheckDriverFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return "its image " + path + " is missing";
  if (!S_ISREG(info.st_mode)) return "its image " + path + ": " + pc::NotAFile(path, UINT64_MAX);
  const uint64_t size = uint64_t(info.st_size);
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return "its image " + path + " is not a driver (" + std::to_string(size) +
           " bytes, no image header)";
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN ||
      header.e_phentsize != sizeof(Elf64_Phdr))
    return "its image " + path + " is not a driver for this machine";
  uint64_t needed = TableEnd(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr));
  if (header.e_shoff)
    needed = std::max(needed, TableEnd(header.e_shoff, header.e_shnum, header.e_shentsize));
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  // Segments are read only when the tables fit, so this read never runs past the file's end.
  if (needed <= size) {
    in.seekg(std::streamoff(header.e_phoff));
    in.read(reinterpret_cast<char*>(segments.data()),
            std::streamsize(segments.size() * sizeof(Elf64_Phdr)));
    for (const Elf64_Phdr& segment : segments)
      needed = std::max(needed, TableEnd(segment.p_offset, 1, segment.p_filesz));
  }
  if (needed > size)
    return "its image " + path + " is cut short (" + std::to_string(size) + " bytes of " +
           (needed == UINT64_MAX ? std::string("a damaged header") : std::to_string(needed)) + ")";
  return "";
}

}  // namespace nt::detail
