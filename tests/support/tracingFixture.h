// The tracing tool for tests: loaded from its own directory beside the test
// programs, with the library's examination pointed at that directory; and
// the traced fixture every folder's traced tests derive from.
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

// "name:type" of each descriptor, comma-separated.
inline std::string shape(const std::vector<qzpeekrTesting::tDescriptor>& descriptors) {
  std::string text;
  for (const auto& d : descriptors) text += (text.empty() ? "" : ",") + d.name + ":" + std::to_string(d.typeCode);
  return text;
}

// A fixture `Base` with the tool: loaded before Base's set-up (so that the
// first export's examination finds it), its records cleared after it, and
// tracing on again after the test.
template <class Base>
class tTraced : public Base {
 protected:
  void SetUp() override {
    tool = &toolOfVersion(3, 0);
    Base::SetUp();
    tool->clear();
  }
  void TearDown() override {
    tool->setMode(1);
    Base::TearDown();
  }
  // The calls of `function` traced so far.
  std::vector<qzpeekrTesting::tCall> callsOf(const std::string& function) const {
    std::vector<qzpeekrTesting::tCall> found;
    for (auto& call : tool->calls())
      if (call.function == function) found.push_back(std::move(call));
    return found;
  }
  // The one traced call of `function`; null when there is not exactly one.
  // It stays valid until the next call of only().
  const qzpeekrTesting::tCall* only(const std::string& function) {
    only_ = callsOf(function);
    return only_.size() == 1 ? &only_[0] : nullptr;
  }
  // The same as a copy, a failure when there is not exactly one (then an
  // empty call).
  qzpeekrTesting::tCall single(const std::string& function) {
    std::vector<qzpeekrTesting::tCall> found = callsOf(function);
    EXPECT_EQ(found.size(), 1u) << "calls of " << function;
    return found.size() == 1 ? found[0] : qzpeekrTesting::tCall{};
  }

  qzpeekrTesting::tTool* tool = nullptr;

 private:
  std::vector<qzpeekrTesting::tCall> only_;
};

template <class T>
std::string bytesOf(const T* values, size_t count) {
  return std::string(reinterpret_cast<const char*>(values), count * sizeof(T));
}

}  // namespace tracingTests
