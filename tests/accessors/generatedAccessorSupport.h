// What the tests of the generated accessors share: the rows of
// codegen/generatedAccessors.tsv with their exports, a call of any row's
// export with a value of its shape, and a traced fixture with tasks of
// inputs and of outputs.
#pragma once

#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include <generatedAccessorRows.h>
#include <qzvyxfu_testing.h>

#include "oxkrtTestSupport.h"
#include "tracingFixture.h"
#include "waveformReadSupport.h"

namespace generatedAccessorTest {

using generatedAccessorRows::kRows;
using generatedAccessorRows::tRow;
using nQZMSAI100::tTask;

}  // namespace generatedAccessorTest

namespace generatedAccessorRows {
inline void PrintTo(const tRow& row, std::ostream* os) { *os << row.exportName; }
}  // namespace generatedAccessorRows

namespace generatedAccessorTest {

inline std::vector<tRow> rows() { return std::vector<tRow>(std::begin(kRows), std::end(kRows)); }
inline const tRow& rowOf(const std::string& exportName) {
  for (const tRow& row : kRows)
    if (exportName == row.exportName) return row;
  ADD_FAILURE() << "no row " << exportName;
  return kRows[0];
}
inline bool is(const tRow& row, const char* op) { return std::string(row.op) == op; }
inline bool scalar(const tRow& row) {
  const std::string shape = row.shape;
  return shape != "text" && shape != "list";
}
inline bool valueFrom(const tRow& row, const std::string& prefix) {
  return std::string(row.value).rfind(prefix, 0) == 0;
}
// Whether the row's value lives on a task's output side.
inline bool outputSide(const tRow& row) {
  const std::string value = row.value;
  return value.find("outputs") != std::string::npos || value.find("output") != std::string::npos ||
         valueFrom(row, "writer:");
}

inline void disposeHandle(void* h) {
  if (h) ::DSDisposeHandle(static_cast<UHandle>(h));
}
inline void disposeStringArray(LStrArrayHandle& h) {
  if (h && *h)
    for (int32_t i = 0; i < (*h)->dimSize; ++i) disposeHandle((*h)->elements[i]);
  disposeHandle(h);
  h = nullptr;
}
// The names of a host string array, ";"-separated ("<null>" for none).
inline std::string stringArrayText(LStrArrayHandle h) {
  if (!h || !*h) return "<null>";
  std::string joined;
  for (int32_t i = 0; i < (*h)->dimSize; ++i) joined += (i ? ";" : "") + oxkrtTest::text((*h)->elements[i]);
  return joined;
}

// A host value of any shape; the caller's array and string are disposed.
struct tValue {
  uint32_t u32 = 0;
  int32_t i32 = 0;
  uint8_t byte = 0;
  LStrHandle text = nullptr;
  LStrArrayHandle list = nullptr;

  ~tValue() {
    disposeHandle(text);
    disposeStringArray(list);
  }
  // Preset to something no getter leaves: 77, or a list of one name.
  void presetForGet(const tRow& row) {
    u32 = 77;
    i32 = 77;
    byte = 77;
    if (std::string(row.shape) == "list") list = stringArray({"old"});
    if (std::string(row.shape) == "text") text = oxkrtTest::hostString("old");
  }
  static LStrArrayHandle stringArray(const std::vector<std::string>& names) {
    auto array = reinterpret_cast<LStrArrayHandle>(DSNewHandle(8 + 8 * names.size()));
    (*array)->dimSize = int32_t(names.size());
    for (size_t i = 0; i < names.size(); ++i) (*array)->elements[i] = oxkrtTest::hostString(names[i]);
    return array;
  }
  // The scalar as the row's shape holds it, as a number.
  int64_t number(const tRow& row) const {
    const std::string shape = row.shape;
    return shape == "enum" ? int64_t(i32) : shape == "bool" ? int64_t(byte) : int64_t(u32);
  }
};

template <class T>
int32_t callAs(const tRow& row, void* task, LStrHandle* selector, uint32_t id, T* value, LStrHandle* errorText) {
  const std::string scope = row.scope;
  if (is(row, "reset"))
    return reinterpret_cast<int32_t (*)(VyrTaskHandle, LStrHandle*, uint32_t, LStrHandle*)>(row.function)(
        task, selector, id, errorText);
  if (scope == "system")
    return reinterpret_cast<int32_t (*)(void*, uint32_t, T*, LStrHandle*)>(row.function)(task, id, value, errorText);
  if (scope == "taskList")
    return reinterpret_cast<int32_t (*)(VyrTaskHandle, uint32_t, T*, LStrHandle*)>(row.function)(task, id, value,
                                                                                                 errorText);
  if (is(row, "set"))
    return reinterpret_cast<int32_t (*)(VyrTaskHandle, LStrHandle*, uint32_t, const T*, LStrHandle*)>(row.function)(
        task, selector, id, value, errorText);
  return reinterpret_cast<int32_t (*)(VyrTaskHandle, LStrHandle*, uint32_t, T*, LStrHandle*)>(row.function)(
      task, selector, id, value, errorText);
}

// Calls the row's export with the value of its shape (or a null value
// pointer).
inline int32_t call(const tRow& row, void* task, LStrHandle* selector, uint32_t id, tValue* value,
                    LStrHandle* errorText) {
  const std::string shape = row.shape;
  if (shape == "enum") return callAs<int32_t>(row, task, selector, id, value ? &value->i32 : nullptr, errorText);
  if (shape == "bool") return callAs<uint8_t>(row, task, selector, id, value ? &value->byte : nullptr, errorText);
  if (shape == "text") return callAs<LStrHandle>(row, task, selector, id, value ? &value->text : nullptr, errorText);
  if (shape == "list")
    return callAs<LStrArrayHandle>(row, task, selector, id, value ? &value->list : nullptr, errorText);
  return callAs<uint32_t>(row, task, selector, id, value ? &value->u32 : nullptr, errorText);
}

// Where the last failed call's error was raised, as its error text was made.
inline uint32_t reportedLine() { return qzvyxTesting::lastReportedStatus().line; }
inline std::string reportedFile() { return qzvyxTesting::lastReportedStatus().file; }

class GeneratedAccessorTest : public tracingTests::tTraced<waveformTest::WaveformReadTest> {
 protected:
  void SetUp() override {
    tTraced::SetUp();
    qzvyxTesting::clearConditions();
  }
  void TearDown() override {
    qzvyxTesting::clearConditions();
    qzvyxTesting::scriptNextGeneratedAccessorCode(0);
    for (LStrHandle& h : selectors_) oxkrtTest::dispose(h);
    tTraced::TearDown();
  }
  // The error text emptied again, for the next call.
  void clearText() { oxkrtTest::dispose(errorText); }

  tTask* inputTask(const std::string& channels = "Dev1/ai0:1") { return create(uniqueName(), channels); }
  tTask* outputTask(const std::string& channels = "Dev1/ao0:1") { return create(uniqueName(), channels); }
  tTask* taskFor(const tRow& row) { return outputSide(row) ? outputTask() : inputTask(); }
  LStrHandle* selector(const std::string& text) {
    selectors_.push_back(oxkrtTest::hostString(text));
    return &selectors_.back();
  }
  std::string uniqueName() { return "generated" + std::to_string(++made_); }

 private:
  std::deque<LStrHandle> selectors_;
  int made_ = 0;
};

}  // namespace generatedAccessorTest
