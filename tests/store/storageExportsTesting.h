// What the storage-session export tests share: a seeded store file, host
// data made and disposed of by the fixture, and host arrays read back.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>

#include "oxkrtTestSupport.h"
#include "storageTesting.h"

namespace storageExportsTest {

using namespace storageTest;
using oxkrtTest::text;

// Supplies a fixture that owns what the storage export tests hand to the host calls and get back.
// The helpers record input handles, output slots and tokens in member containers as they make
// them, and TearDown gives them all up, so a test that stops at a failed ASSERT still cleans up.
// Host arrays are built and read by hand: an int32 count first, then the elements. The helpers
// share one errorText handle, so it holds what the latest call wrote there.
inline const std::string kObject = "11111111-0000-4000-8000-000000000002";  // Beta
inline const std::string kOther = "11111111-0000-4000-8000-000000000003";   // alpha

class StorageExports : public oxkrtTest::HostTest {
 protected:
  // Tokens go before handles, and the base fixture's own tear-down comes last. The release codes
  // are ignored, since a test's failure is already reported where it happened.
  void TearDown() override {
    for (uint32_t token : writers_) VyrStorage_releaseSessionWriter(token, nullptr);
    for (uint32_t token : sessions_) VyrStorage_releaseSession(token, nullptr);
    for (LStrHandle& h : strings_)
      if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
    for (UHandle& h : arrays_)
      if (h) DSDisposeHandle(h);
    for (LStrArrayHandle& a : stringArrays_) disposeStrings(a);
    if (errorText) DSDisposeHandle(reinterpret_cast<UHandle>(errorText));
    HostTest::TearDown();
  }
  // The elements go first because their handles are stored inside the array's block. They start at
  // byte 8: the 4-byte count is padded to the alignment of a pointer. Setting the handle to null
  // makes a second call harmless.
  static void disposeStrings(LStrArrayHandle& a) {
    if (!a) return;
    const int32_t count = *reinterpret_cast<int32_t*>(*a);
    for (int32_t i = 0; i < count; ++i)
      DSDisposeHandle(reinterpret_cast<UHandle>(reinterpret_cast<LStrHandle*>(reinterpret_cast<uint8_t*>(*a) + 8)[i]));
    DSDisposeHandle(reinterpret_cast<UHandle>(a));
    a = nullptr;
  }

  LStrHandle str(const std::string& s) { return strings_.emplace_back(oxkrtTest::hostString(s)); }
  // A null slot that the call under test fills; if the call writes nothing, tear-down skips it.
  LStrHandle* outString() { return &strings_.emplace_back(nullptr); }
  UHandle* outArray() { return &arrays_.emplace_back(nullptr); }
  LStrArrayHandle* outStrings() { return &stringArrays_.emplace_back(nullptr); }
  template <class T>
  UHandle array(const std::vector<T>& values) {
    // 8-byte elements start at byte 8, smaller ones at byte 4: two int32 values take 4 + 8 = 12
    // bytes, two doubles 8 + 16 = 24.
    const size_t offset = sizeof(T) >= 8 ? 8 : 4;
    UHandle made = DSNewHandle(offset + values.size() * sizeof(T));
    *reinterpret_cast<int32_t*>(*made) = int32_t(values.size());
    if (!values.empty()) std::memcpy(*made + offset, values.data(), values.size() * sizeof(T));
    return arrays_.emplace_back(made);
  }
  LStrArrayHandle strings(const std::vector<std::string>& texts) {
    UHandle made = DSNewHandle(8 + 8 * texts.size());
    *reinterpret_cast<int32_t*>(*made) = int32_t(texts.size());
    // The element strings are not recorded in strings_; the array owns them, and disposeStrings
    // frees them once with it.
    for (size_t i = 0; i < texts.size(); ++i) reinterpret_cast<LStrHandle*>(*made + 8)[i] = oxkrtTest::hostString(texts[i]);
    return stringArrays_.emplace_back(reinterpret_cast<LStrArrayHandle>(made));
  }
  template <class T>
  static std::vector<T> numbers(UHandle h) {
    std::vector<T> out;
    // A null handle reads as an empty array, so a test that must tell the two apart has to look at
    // the handle itself.
    if (!h) return out;
    const int32_t count = *reinterpret_cast<int32_t*>(*h);
    const size_t offset = sizeof(T) >= 8 ? 8 : 4;
    out.resize(size_t(count));
    if (count) std::memcpy(out.data(), *h + offset, size_t(count) * sizeof(T));
    return out;
  }
  static std::vector<std::string> texts(LStrArrayHandle a) {
    std::vector<std::string> out;
    if (!a) return out;
    const int32_t count = *reinterpret_cast<int32_t*>(*a);
    for (int32_t i = 0; i < count; ++i)
      out.push_back(text(reinterpret_cast<LStrHandle*>(reinterpret_cast<uint8_t*>(*a) + 8)[i]));
    return out;
  }

  uint32_t session(const StoreFile& store) {
    uint32_t token = 0;
    const std::string path = store.path().string();
    EXPECT_EQ(VyrStorage_getSession(str("127.0.0.1:INIFILESTORAGE=" + path), &token, &errorText), 0) << text(errorText);
    sessions_.push_back(token);
    return token;
  }
  uint32_t writer(uint32_t session) {
    uint32_t token = 0;
    EXPECT_EQ(VyrStorage_getSessionWriter(session, &token, &errorText), 0) << text(errorText);
    writers_.push_back(token);
    return token;
  }
  // Forgets a token the test released itself.
  void released(uint32_t token) {
    std::erase(writers_, token);
    std::erase(sessions_, token);
  }
  // Without a code pointer a failed read shows only in the returned value, which starts at -1.
  double f64(uint32_t token, const std::string& object, uint32_t attribute, int32_t* code = nullptr) {
    double value = -1;
    const int32_t c = VyrStorage_getAttributeF64(token, str(object), attribute, &value, &errorText);
    if (code) *code = c;
    return value;
  }

  LStrHandle errorText = nullptr;

 private:
  // Deques: the outputs handed out stay where they are as more are made.
  std::deque<LStrHandle> strings_;
  std::deque<UHandle> arrays_;
  std::deque<LStrArrayHandle> stringArrays_;
  std::vector<uint32_t> sessions_, writers_;
};

}  // namespace storageExportsTest
