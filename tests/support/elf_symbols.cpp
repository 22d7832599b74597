/*
 * Reads a 64-bit ELF file whole into memory and lists the names in its dynamic symbol table or the
 * libraries its dynamic section needs. Each reader walks the section headers, picks sections by
 * type, and resolves names through the string table section that the chosen section's sh_link
 * points to. Every read goes through At or StringAt, which throw runtime_error instead of reading
 * past the file's end, so a truncated file gives an exception. The three name lists filter
 * ReadDynamicSymbols and come back sorted.
 */
#include "elf_symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace {

// Copies a T out by memcpy, so offsets need no alignment; throws when the T would run past the
// end.
template <typename T>
T At(const std::vector<char>& file, size_t offset) {
  if (offset + sizeof(T) > file.size()) throw std::runtime_error("ELF: truncated file");
  T value;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return value;
}

// strnlen caps the name at the file's end, so a string missing its terminating NUL is cut there.
std::string StringAt(const std::vector<char>& file, size_t at) {
  if (at >= file.size()) throw std::runtime_error("ELF: bad string offset");
  return std::string(file.data() + at, strnlen(file.data() + at, file.size() - at));
}

// The whole file, checked to be ELF64, and its header.
std::vector<char> ReadElf(const std::string& path, Elf64_Ehdr* header) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *header = At<Elf64_Ehdr>(file, 0);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error(path + " is no ELF64 file");
  return file;
}

}  // namespace

std::vector<DynamicSymbol> ReadDynamicSymbols(const std::string& path) {
  Elf64_Ehdr header;
  const std::vector<char> file = ReadElf(path, &header);

  std::vector<DynamicSymbol> symbols;
  for (int i = 0; i < header.e_shnum; ++i) {
    const auto section = At<Elf64_Shdr>(file, header.e_shoff + size_t(i) * header.e_shentsize);
    if (section.sh_type != SHT_DYNSYM) continue;
    const auto strings =
        At<Elf64_Shdr>(file, header.e_shoff + size_t(section.sh_link) * header.e_shentsize);
    // For example, sh_size 240 with 24-byte entries gives 10 symbols, of which 9 are read after
    // the null one.
    const size_t count = section.sh_size / sizeof(Elf64_Sym);
    for (size_t k = 1; k < count; ++k) {  // entry 0 is the null symbol
      const auto sym = At<Elf64_Sym>(file, section.sh_offset + k * sizeof(Elf64_Sym));
      DynamicSymbol s;
      s.name = StringAt(file, strings.sh_offset + sym.st_name);
      s.defined = sym.st_shndx != SHN_UNDEF;
      const int bind = ELF64_ST_BIND(sym.st_info);
      // Weak symbols count as global, so they appear among both exported and imported names.
      s.global = bind == STB_GLOBAL || bind == STB_WEAK;
      s.function = ELF64_ST_TYPE(sym.st_info) == STT_FUNC;
      s.object = ELF64_ST_TYPE(sym.st_info) == STT_OBJECT;
      symbols.push_back(s);
    }
  }
  return symbols;
}

std::vector<std::string> ExportedNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& s : ReadDynamicSymbols(path))
    if (s.defined && s.global && (s.function || s.object)) names.push_back(s.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ImportedNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& s : ReadDynamicSymbols(path))
    if (!s.defined && s.global) names.push_back(s.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> DefinedNames(const std::string& path) {
  std::vector<std::string> names;
  // Local defined symbols are kept as well.
  for (const auto& s : ReadDynamicSymbols(path))
    if (s.defined) names.push_back(s.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> NeededLibraries(const std::string& path) {
  Elf64_Ehdr header;
  const std::vector<char> file = ReadElf(path, &header);
  std::vector<std::string> needed;
  for (int i = 0; i < header.e_shnum; ++i) {
    const auto section = At<Elf64_Shdr>(file, header.e_shoff + size_t(i) * header.e_shentsize);
    if (section.sh_type != SHT_DYNAMIC) continue;
    const auto strings =
        At<Elf64_Shdr>(file, header.e_shoff + size_t(section.sh_link) * header.e_shentsize);
    // Stops at DT_NULL or at the section's end, whichever comes first.
    for (size_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
      const auto entry = At<Elf64_Dyn>(file, section.sh_offset + at);
      if (entry.d_tag == DT_NULL) break;
      // Libraries keep their order in the dynamic section; this list is not sorted.
      if (entry.d_tag == DT_NEEDED)
        needed.push_back(StringAt(file, strings.sh_offset + entry.d_un.d_val));
    }
  }
  return needed;
}

}  // namespace testsupport
