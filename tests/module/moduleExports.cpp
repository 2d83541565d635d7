/*
 * Collects the names an ELF or PE module exports and sets them against the symbols of an index
 * file. exportedNames loads the whole file into memory and picks a reader by its first bytes; both
 * readers walk the tables through bounds-checked helpers that return false, which becomes an error
 * text. indexSymbols fills the second set from text, and compare splits the differences by
 * direction. The sets passed in are added to and not cleared, and what was found before a failure
 * stays in them.
 */
#include "moduleExports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace moduleExports {
namespace {

using tBytes = std::vector<unsigned char>;

// A little-endian field at `offset`; false when it lies beyond the file.
template <class T>
bool read(const tBytes& file, uint64_t offset, T& value) {
  // Testing the offset first keeps the unsigned subtraction from wrapping. In a 64-byte file at
  // offset 60, 4 bytes remain: a uint16_t is read, a uint64_t is refused.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  // Copying bytes avoids a misaligned access, since an offset taken from the file may be odd.
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return true;
}

bool cString(const tBytes& file, uint64_t offset, std::string& out) {
  if (offset >= file.size()) return false;
  const auto* begin = reinterpret_cast<const char*>(file.data() + offset);
  // The terminator must lie inside the file; without one, `out` stays as it was.
  const void* end = std::memchr(begin, 0, file.size() - offset);
  if (!end) return false;
  out.assign(begin, static_cast<const char*>(end));
  return true;
}

// ELF64: the defined, non-local symbols of the dynamic symbol table.
bool elfExports(const tBytes& file, std::set<std::string>& names, std::string& error) {
  uint64_t sectionOffset = 0;
  uint16_t sectionSize = 0, sectionCount = 0;
  // Bytes 4 and 5 give the class (2 is 64-bit) and the byte order (1 is little-endian). Section
  // headers are stepped by the size the file states, which must cover the 64 bytes of fields used
  // below.
  if (file.size() < 64 || file[4] != 2 || file[5] != 1 || !read(file, 0x28, sectionOffset) ||
      !read(file, 0x3A, sectionSize) || !read(file, 0x3C, sectionCount) || sectionSize < 64) {
    error = "not a little-endian 64-bit ELF file";
    return false;
  }
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint64_t header = sectionOffset + uint64_t(i) * sectionSize;
    uint32_t type = 0, link = 0;
    uint64_t offset = 0, size = 0, entrySize = 0;
    if (!read(file, header + 4, type) || !read(file, header + 0x18, offset) || !read(file, header + 0x20, size) ||
        !read(file, header + 0x28, link) || !read(file, header + 0x38, entrySize)) {
      error = "a section header beyond the file";
      return false;
    }
    if (type != 11 /* SHT_DYNSYM */) continue;
    uint64_t stringsOffset = 0;
    // The link field of .dynsym is the section index of its string table. The minimum entry size
    // also keeps the symbol loop advancing, as a zero step would never end.
    if (!read(file, sectionOffset + uint64_t(link) * sectionSize + 0x18, stringsOffset) || entrySize < 24) {
      error = "no string table of .dynsym";
      return false;
    }
    // Starts at the second entry because the first is the reserved null symbol. With offset 512,
    // size 72 and entries of 24, it reads 536 and 560 and stops at 584.
    for (uint64_t at = offset + entrySize; at + entrySize <= offset + size; at += entrySize) {
      uint32_t nameOffset = 0;
      unsigned char info = 0;
      uint16_t sectionIndex = 0;
      if (!read(file, at, nameOffset) || !read(file, at + 4, info) || !read(file, at + 6, sectionIndex)) {
        error = "a symbol beyond the file";
        return false;
      }
      // The high four bits hold the binding: an info byte of 0x12 gives 1, global. Weak symbols
      // (2) are kept too.
      const unsigned binding = info >> 4;
      if (sectionIndex == 0 /* undefined */ || binding == 0 /* local */) continue;
      std::string name;
      if (!cString(file, stringsOffset + nameOffset, name)) {
        error = "a symbol name beyond the file";
        return false;
      }
      names.insert(name);
    }
    return true;
  }
  error = "no .dynsym section";
  return false;
}

// PE32+: the export directory's names, and the functions without one.
bool peExports(const tBytes& file, std::set<std::string>& names, std::string& error) {
  uint32_t peOffset = 0, signature = 0;
  uint16_t sectionCount = 0, optionalSize = 0, magic = 0;
  if (!read(file, 0x3C, peOffset) || !read(file, peOffset, signature) || signature != 0x4550 ||
      !read(file, peOffset + 6, sectionCount) || !read(file, peOffset + 20, optionalSize) ||
      !read(file, peOffset + 24, magic) || magic != 0x20B) {
    error = "not a PE32+ file";
    return false;
  }
  // The optional header follows the 4-byte signature and the 20-byte file header.
  const uint64_t optional = peOffset + 24;
  uint32_t directoryCount = 0, exportRva = 0;
  if (!read(file, optional + 108, directoryCount) || directoryCount < 1 || !read(file, optional + 112, exportRva)) {
    error = "no data directories";
    return false;
  }
  if (exportRva == 0) return true;  // exports nothing
  const uint64_t sections = optional + optionalSize;
  // Turns an address in the loaded image into a file offset through the section holding it. With a
  // section at address 0x2000 and raw data at 0x800, rva 0x2010 becomes 0x810. Returns false when
  // no section covers the address.
  auto offsetOf = [&](uint32_t rva, uint64_t& offset) {
    for (uint16_t i = 0; i < sectionCount; ++i) {
      uint32_t virtualSize = 0, address = 0, rawSize = 0, rawOffset = 0;
      const uint64_t s = sections + uint64_t(i) * 40;
      if (!read(file, s + 8, virtualSize) || !read(file, s + 12, address) || !read(file, s + 16, rawSize) ||
          !read(file, s + 20, rawOffset))
        return false;
      if (rva >= address && rva < address + std::max(virtualSize, rawSize)) {
        offset = uint64_t(rawOffset) + (rva - address);
        return true;
      }
    }
    return false;
  };
  uint64_t directory = 0;
  uint32_t base = 0, functionCount = 0, nameCount = 0, functionsRva = 0, namesRva = 0, ordinalsRva = 0;
  uint64_t functions = 0, nameTable = 0, ordinals = 0;
  // The name and ordinal tables are looked up only when there are names, so a module exporting by
  // ordinal alone is still accepted.
  if (!offsetOf(exportRva, directory) || !read(file, directory + 16, base) ||
      !read(file, directory + 20, functionCount) || !read(file, directory + 24, nameCount) ||
      !read(file, directory + 28, functionsRva) || !read(file, directory + 32, namesRva) ||
      !read(file, directory + 36, ordinalsRva) || !offsetOf(functionsRva, functions) ||
      (nameCount && (!offsetOf(namesRva, nameTable) || !offsetOf(ordinalsRva, ordinals)))) {
    error = "an export directory beyond the file";
    return false;
  }
  std::vector<bool> named(functionCount, false);
  for (uint32_t i = 0; i < nameCount; ++i) {
    uint32_t nameRva = 0;
    uint16_t ordinal = 0;
    uint64_t nameOffset = 0;
    std::string name;
    if (!read(file, nameTable + 4ull * i, nameRva) || !read(file, ordinals + 2ull * i, ordinal) ||
        !offsetOf(nameRva, nameOffset) || !cString(file, nameOffset, name)) {
      error = "an export name beyond the file";
      return false;
    }
    // The ordinal table holds indexes into the function table, without the base added. The bound
    // keeps a bad index from writing outside `named`.
    if (ordinal < functionCount) named[ordinal] = true;
    names.insert(name);
  }
  for (uint32_t i = 0; i < functionCount; ++i) {
    uint32_t rva = 0;
    if (!read(file, functions + 4ull * i, rva)) {
      error = "an export address beyond the file";
      return false;
    }
    // A zero address is an unused slot in the ordinal range. With base 5, an unnamed function at
    // index 2 is reported as "#7".
    if (rva != 0 && !named[i]) names.insert("#" + std::to_string(base + i));
  }
  return true;
}

}  // namespace

bool exportedNames(const std::string& path, std::set<std::string>& names, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  const tBytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The literal is split because "\x7FELF" would take the E as another hex digit.
  if (file.size() >= 4 && std::memcmp(file.data(), "\x7F" "ELF", 4) == 0) return elfExports(file, names, error);
  if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z') return peExports(file, names, error);
  error = path + " is neither an ELF nor a PE module";
  return false;
}

bool indexSymbols(const std::string& path, std::set<std::string>& symbols, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Without a tab, find returns npos and the whole line is the symbol.
    const std::string symbol = line.substr(0, line.find('\t'));
    if (header) {
      header = false;
      // The first line that is neither empty nor a comment must be the header, so a missing header
      // is reported instead of losing the first symbol.
      if (symbol != "symbol") {
        error = "the index has no header line";
        return false;
      }
      continue;
    }
    // insert also refuses a name the caller's set already held.
    if (!symbols.insert(symbol).second) {
      error = "the index lists " + symbol + " twice";
      return false;
    }
  }
  return true;
}

tComparison compare(const std::set<std::string>& index, const std::set<std::string>& exported) {
  tComparison c;
  // Index {a, b} against exports {b, c} gives missing {a} and extra {c}.
  for (const std::string& s : index)
    if (!exported.count(s)) c.missing.insert(s);
  for (const std::string& s : exported)
    if (!index.count(s)) c.extra.insert(s);
  return c;
}

std::string tComparison::describe() const {
  // One line per name, the missing ones first; equal sets give an empty string.
  std::ostringstream out;
  for (const std::string& s : missing) out << "missing from the module: " << s << "\n";
  for (const std::string& s : extra) out << "exported beyond the index: " << s << "\n";
  return out.str();
}

}  // namespace moduleExports
