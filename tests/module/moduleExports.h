// The names a module file exports, read from the file itself: the defined
// global symbols of an ELF module's .dynsym, or the export directory of a PE
// module (a function exported by ordinal only appears as "#<ordinal>"). Both
// readers serve on both targets, so a test can read either kind of module.
#pragma once

#include <set>
#include <string>

namespace moduleExports {

// The exported names; false with `error` set when the file cannot be read
// or is no 64-bit ELF or PE module.
bool exportedNames(const std::string& path, std::set<std::string>& names, std::string& error);

// The symbols of an export index file (tab-separated, a header line
// "symbol\t...", '#' comments).
bool indexSymbols(const std::string& path, std::set<std::string>& symbols, std::string& error);

// What the module lacks of the index, and what it exports beyond it.
struct tComparison {
  std::set<std::string> missing;
  std::set<std::string> extra;
  bool same() const { return missing.empty() && extra.empty(); }
  std::string describe() const;
};
tComparison compare(const std::set<std::string>& index, const std::set<std::string>& exported);

}  // namespace moduleExports
