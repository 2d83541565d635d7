// The built module exports exactly its export index, read from the module
// file itself (ELF .dynsym on Linux, the PE export directory on Windows): no
// export of the index is missing, none is exported beyond it. The fixture
// module shows that both kinds of fault are seen in a real module file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <qzoxkai_nr_mbcs.h>

#include "moduleExports.h"
#include "programDirectory.h"

namespace {

namespace fs = std::filesystem;
using moduleExports::compare;

using testSupport::programDirectory;

std::set<std::string> exportsOf(const fs::path& module) {
  std::set<std::string> names;
  std::string error;
  EXPECT_TRUE(moduleExports::exportedNames(module.string(), names, error)) << error;
  return names;
}

// The index the build wrote; a test of the check itself may name another.
std::string indexFile() {
  const char* other = std::getenv("QZ_EXPORT_INDEX_FILE");
  return other && *other ? other : QZ_EXPORT_INDEX_FILE;
}

TEST(ModuleExports, TheModuleExportsExactlyItsIndex) {
  EXPECT_EQ(VyrGetTaskID(), 0);  // the module is the one this program loads
  std::set<std::string> index;
  std::string error;
  ASSERT_TRUE(moduleExports::indexSymbols(indexFile(), index, error)) << error;
  ASSERT_TRUE(index.count("VyrCreateTask110") && index.count("VyrGetTaskID")) << "table rows and hand-written ones";
#if !defined(_WIN32)
  index.insert("QzImageVersion");  // the image version, which Windows keeps in the PE header
#endif
  const auto comparison = compare(index, exportsOf(programDirectory() / QZ_MODULE_FILE));
  EXPECT_TRUE(comparison.same()) << comparison.describe();
}

TEST(ModuleExports, AnExportBeyondTheIndexAndOneMissingFromTheModuleAreSeen) {
  const auto comparison =
      compare({"qzFixtureIndexed", "qzFixtureRemoved"}, exportsOf(programDirectory() / QZ_EXPORT_FIXTURE_FILE));
  EXPECT_EQ(comparison.extra, std::set<std::string>{"qzFixtureByHand"}) << "marked for export by hand";
  EXPECT_EQ(comparison.missing, std::set<std::string>{"qzFixtureRemoved"}) << "in the index, not in the module";
  EXPECT_FALSE(comparison.same());
}

TEST(ModuleExports, AFileThatIsNoModuleIsRefused) {
  std::set<std::string> names;
  std::string error;
  EXPECT_FALSE(moduleExports::exportedNames(QZ_EXPORT_INDEX_FILE, names, error));
  EXPECT_NE(error.find("neither"), std::string::npos) << error;
  EXPECT_FALSE(moduleExports::exportedNames((programDirectory() / "noSuchModule").string(), names, error));
}

}  // namespace
