// The tracing tool for tests: loaded from its own directory beside the test
// programs, with the library's examination pointed at that directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <oxkrt/hostTypes.h>
#include <qzpeekrlog_testing.h>

#include "utilities/moduleDirectory.h"
#include "utilities/tracing.h"

namespace tracingTests {

// Where the build puts the tool: the "peekr" directory beside the programs.
inline std::string toolDirectory() {
  char directory[1024];
  if (!nQZOXKAI100::ownModuleDirectory(directory, sizeof directory)) return "";
  return std::string(directory) + nQZOXKAI100::kPathSeparator + "peekr";
}

// Loads the tool with this version and points the library at it.
inline qzpeekrTesting::tTool& toolOfVersion(int32_t major, int32_t minor) {
  static qzpeekrTesting::tTool tool;
  static bool loaded = false;
  if (!loaded) {
    const std::string directory = toolDirectory();
    loaded = tool.load(directory);
    EXPECT_TRUE(loaded) << "no tracing tool in " << directory;
    nQZOXKAI100::tracingTesting::setToolDirectory(directory.c_str());
  }
  if (loaded) tool.setVersion(major, minor);
  return tool;
}

// Host data laid out as the host lays it out, in storage the test owns.
struct tHostBlock {
  std::vector<uint64_t> storage;  // 8-byte aligned
  uint8_t* block = nullptr;
  explicit tHostBlock(size_t bytes) : storage((bytes + 7) / 8 + 1, 0) {
    block = reinterpret_cast<uint8_t*>(storage.data());
  }
  UHandle handle() { return &block; }
  template <class T>
  void put(size_t offset, const T& value) {
    std::memcpy(block + offset, &value, sizeof value);
  }
};

// A host string.
struct tHostString : tHostBlock {
  explicit tHostString(const std::string& text) : tHostBlock(4 + text.size()) {
    put(0, static_cast<int32_t>(text.size()));
    std::memcpy(block + 4, text.data(), text.size());
  }
  LStrHandle string() { return reinterpret_cast<LStrHandle>(handle()); }
};

template <class T>
std::string bytesOf(const T* values, size_t count) {
  return std::string(reinterpret_cast<const char*>(values), count * sizeof(T));
}

}  // namespace tracingTests
