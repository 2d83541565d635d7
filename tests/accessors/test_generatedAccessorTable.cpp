// Every generated accessor through its frame: traced under its cookie name
// with its parameters and its value under its label, the framework's entry
// point of its name called once, a wrong identifier and a null value
// refused at the row's lines before anything is asked.
#include <set>

#include "generatedAccessorSupport.h"

namespace generatedAccessorTest {
namespace {

using tracingTests::shape;

class EveryGeneratedAccessor : public GeneratedAccessorTest, public ::testing::WithParamInterface<tRow> {};

// "name:type" of the parameters and results the row's shape traces.
std::string expectedParams(const tRow& row, bool named) {
  const std::string scope = row.scope;
  std::string text = named && scope != "system" ? "taskName:79," : "";
  if (scope == "task") text += "activeProperty:79,";
  if (scope == "channel") text += "activeChannels:79,";
  text += std::string("attributeID:") + (is(row, "get") ? "100" : "99");
  return text;
}
int32_t valueType(const tRow& row) {
  const std::string shape = row.shape;
  return shape == "enum" ? 101 : shape == "bool" ? 21 : shape == "text" ? 79 : shape == "list" ? 3 : 1;
}

TEST_P(EveryGeneratedAccessor, IsTracedAndCallsItsEntryPointOnce) {
  const tRow& row = GetParam();
  tTask* task = taskFor(row);
  tValue value;
  if (is(row, "set")) value.u32 = 1000, value.i32 = 10141, value.byte = 1, value.text = oxkrtTest::hostString("");
  qzvyxTesting::clearCallLog();
  tool->clear();
  call(row, task, selector(""), row.identifier, is(row, "reset") ? nullptr : &value, &errorText);

  const auto* traced = only(row.cookie);
  ASSERT_NE(traced, nullptr) << row.exportName;
  std::string params = expectedParams(row, true);
  if (is(row, "set")) params += std::string(",") + row.label + ":" + std::to_string(valueType(row));
  EXPECT_EQ(shape(traced->params), params);
  std::string results = "extendedErrorInfoForPeekr:79,:23";
  if (is(row, "get") && std::string(row.shape) != "list")
    results = std::string(row.label) + ":" + std::to_string(valueType(row)) + "," + results;
  if (std::string(row.shape) == "list") {
    EXPECT_EQ(traced->results.front().name, std::string(row.label) + ".size");
  } else {
    EXPECT_EQ(shape(traced->results), results);
  }

  // The framework's entry point of the export's name, when the value comes from one.
  const size_t calls = qzvyxTesting::callsTo(std::string("nQZMSAI100::") + row.exportName).size();
  const bool framework = valueFrom(row, "framework:") || valueFrom(row, "qualified:") || valueFrom(row, "channels:");
  EXPECT_EQ(calls, framework ? 1u : 0u) << row.exportName;
}

TEST_P(EveryGeneratedAccessor, RefusesAnotherIdentifierAtItsLineBeforeAsking) {
  const tRow& row = GetParam();
  tTask* task = taskFor(row);
  tValue value;
  value.presetForGet(row);
  qzvyxTesting::clearCallLog();
  clearText();
  EXPECT_EQ(call(row, task, selector("Dev1/ai0"), row.identifier + 1, is(row, "reset") ? nullptr : &value, &errorText),
            kErrorAttributeClassMismatch);
  const bool scalarGet = is(row, "get") && scalar(row);
  EXPECT_EQ(reportedLine(), row.line + (scalarGet ? 6 : 0)) << oxkrtTest::text(errorText);
  EXPECT_EQ(reportedFile(), "oxkgeneratedAttributes");
  EXPECT_TRUE(qzvyxTesting::callsTo(std::string("nQZMSAI100::") + row.exportName).empty());
  // A scalar getter keeps its preset; a list's or text's caller keeps what it had.
  if (scalarGet) {
    EXPECT_EQ(value.number(row), std::string(row.shape) == "enum" ? -1 : 0);
  }
  if (std::string(row.shape) == "list" && is(row, "get")) {
    EXPECT_EQ(stringArrayText(value.list), "old");
  }
  // A text or list getter tests the identifier before anything of the value.
  if (is(row, "get") && !scalar(row)) {
    EXPECT_EQ(call(row, task, selector("Dev1/ai0"), row.identifier + 1, nullptr, &errorText),
              kErrorAttributeClassMismatch);
    EXPECT_EQ(reportedLine(), row.line);
  }
}

class EveryValuedAccessor : public EveryGeneratedAccessor {};

// A null value is refused at the base line before the framework is asked;
// a list getter has no null test: the framework is asked, and the host
// cannot size the missing array (the conversion's place).
TEST_P(EveryValuedAccessor, RefusesANullValueAtItsBaseLine) {
  const tRow& row = GetParam();
  tTask* task = taskFor(row);
  qzvyxTesting::clearCallLog();
  clearText();
  tool->clear();
  const bool list = is(row, "get") && std::string(row.shape) == "list";
  EXPECT_EQ(call(row, task, selector(""), row.identifier, nullptr, &errorText),
            list ? kErrorOutOfMemory : kErrorNullOutput);
  EXPECT_EQ(reportedFile(), list ? "nOXKConvert" : "oxkgeneratedAttributes");
  EXPECT_EQ(reportedLine(), list ? 867u : row.line);
  const size_t calls = qzvyxTesting::callsTo(std::string("nQZMSAI100::") + row.exportName).size();
  const bool framework = valueFrom(row, "framework:") || valueFrom(row, "qualified:") || valueFrom(row, "channels:");
  EXPECT_EQ(calls, list && framework ? 1u : 0u);
  // Nothing of the value is traced.
  const auto* traced = only(row.cookie);
  ASSERT_NE(traced, nullptr);
  // (A text is traced whatever holds it, as an empty text here.)
  if (is(row, "get")) {
    EXPECT_EQ(traced->results.size(), std::string(row.shape) == "text" ? 3u : 2u) << shape(traced->results);
  }
}

std::vector<tRow> rowsWithValues() {
  std::vector<tRow> found;
  for (const tRow& row : kRows)
    if (!is(row, "reset")) found.push_back(row);
  return found;
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryGeneratedAccessor, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return std::string(info.param.exportName); });
INSTANTIATE_TEST_SUITE_P(Rows, EveryValuedAccessor, ::testing::ValuesIn(rowsWithValues()),
                         [](const auto& info) { return std::string(info.param.exportName); });

// A framework warning comes back as the export's code, with no error text,
// from every row whose value the framework gives.
class EveryFrameworkRow : public GeneratedAccessorTest {};

TEST_F(EveryFrameworkRow, ReturnsAFrameworkWarningsCodeWithoutText) {
  size_t framework = 0;
  for (const tRow& row : kRows) {
    if (!valueFrom(row, "framework:") && !valueFrom(row, "qualified:") && !valueFrom(row, "channels:")) continue;
    ++framework;
    tTask* task = taskFor(row);
    tValue value;
    if (is(row, "set")) value.u32 = 1000, value.byte = 1, value.text = oxkrtTest::hostString("Dev1/ai1");
    clearText();
    qzvyxTesting::clearCallLog();
    qzvyxTesting::scriptNextGeneratedAccessorCode(kWarningStoppedBeforeDone);
    EXPECT_EQ(call(row, task, selector("Dev1/ai0"), row.identifier, is(row, "reset") ? nullptr : &value, &errorText),
              kWarningStoppedBeforeDone)
        << row.exportName << ": " << oxkrtTest::text(errorText);
    EXPECT_EQ(errorText, nullptr) << row.exportName;
    // The warning came from the row's own entry point.
    EXPECT_EQ(qzvyxTesting::callsTo(std::string("nQZMSAI100::") + row.exportName).size(), 1u) << row.exportName;
    qzvyxTesting::scriptNextGeneratedAccessorCode(0);
  }
  EXPECT_EQ(framework, 66u);
}

// The rows themselves: the 79 exports, once each.
TEST(GeneratedAccessorRows, NameEveryExportOnce) {
  std::set<std::string> names;
  for (const tRow& row : kRows) names.insert(row.exportName);
  EXPECT_EQ(names.size(), 79u);
  EXPECT_EQ(std::size(kRows), 79u);
}

// A Read and a Write row of one fault condition and shape are traced under
// one cookie name, their labels apart by the side.
TEST(GeneratedAccessorRows, ReadAndWriteRowsOfOneConditionShareTheirCookie) {
  const std::string inputs = "framework:faults:inputs:", outputs = "framework:faults:outputs:";
  size_t pairs = 0;
  for (const tRow& read : kRows) {
    if (!valueFrom(read, inputs)) continue;
    const std::string condition = std::string(read.value).substr(inputs.size());
    for (const tRow& write : kRows) {
      if (std::string(write.value) != outputs + condition || std::string(write.shape) != read.shape) continue;
      ++pairs;
      EXPECT_STREQ(read.cookie, write.cookie) << read.exportName << " " << write.exportName;
      std::string label = read.label;
      label.replace(label.find("Read"), 4, "Write");
      EXPECT_EQ(write.label, label) << read.exportName << " " << write.exportName;
    }
  }
  // Six conditions on both sides, a Boolean and a list each.
  EXPECT_EQ(pairs, 12u);
}

}  // namespace
}  // namespace generatedAccessorTest
