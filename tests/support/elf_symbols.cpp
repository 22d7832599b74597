#include "elf_symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace {

template <typename T>
T At(const std::vector<char>& file, size_t offset) {
  if (offset + sizeof(T) > file.size()) throw std::runtime_error("ELF: truncated file");
  T value;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return value;
}

}  // namespace

std::vector<DynamicSymbol> ReadDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto header = At<Elf64_Ehdr>(file, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error(path + " is no ELF64 file");

  std::vector<DynamicSymbol> symbols;
  for (int i = 0; i < header.e_shnum; ++i) {
    const auto section = At<Elf64_Shdr>(file, header.e_shoff + size_t(i) * header.e_shentsize);
    if (section.sh_type != SHT_DYNSYM) continue;
    const auto strings =
        At<Elf64_Shdr>(file, header.e_shoff + size_t(section.sh_link) * header.e_shentsize);
    const size_t count = section.sh_size / sizeof(Elf64_Sym);
    for (size_t k = 1; k < count; ++k) {  // entry 0 is the null symbol
      const auto sym = At<Elf64_Sym>(file, section.sh_offset + k * sizeof(Elf64_Sym));
      const size_t name_at = strings.sh_offset + sym.st_name;
      if (name_at >= file.size()) throw std::runtime_error("ELF: bad symbol name");
      DynamicSymbol s;
      s.name = std::string(file.data() + name_at, strnlen(file.data() + name_at, file.size() - name_at));
      s.defined = sym.st_shndx != SHN_UNDEF;
      const int bind = ELF64_ST_BIND(sym.st_info);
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

}  // namespace testsupport
