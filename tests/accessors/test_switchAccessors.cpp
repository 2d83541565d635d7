// The accessors of switch channels and switch devices by name, on the
// configured Switch1: every row of their table, traced under its names and
// types, refusing another identifier and a null value; the settling time
// round trip and the switch attributes of a device that is no switch.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyxfu_testing.h>

#include "accessorTestSupport.h"
#include "namedAccessorCalls.h"
#include "namedAccessorFixture.h"
#include <namedAccessorRows.h>
#include "oxkrtTestSupport.h"
#include "tracingFixture.h"

namespace {

using namedAccessorRows::kRows;
using namedAccessorRows::tRow;
using namedAccessorTest::form;
using namedAccessorTest::getterOf;
using namedAccessorTest::isGet;
using namedAccessorTest::isScalar;
using namedAccessorTest::tOutcome;

bool isSwitchRow(const tRow& row) { return std::string(row.table) == "namedAccessorsSwitch.tsv"; }

// Looks a row up by export name. A helper that returns a reference cannot use ASSERT, so an
// unknown name records a failure and gives the first row, with which the caller then carries on.
const tRow& row(const char* exportName) {
  for (const tRow& r : kRows)
    if (std::string(r.exportName) == exportName) return r;
  ADD_FAILURE() << "no row " << exportName;
  return kRows[0];
}

// The object of each row and its value (a setter's: what it sets, which
// its getter then reads back).
const std::map<std::string, std::pair<const char*, std::string>>& expected() {
  // A getter's entry is the starting value, a setter's the value to write: get1244 expects 0.02,
  // set1244 writes 0.25. The loop over the rows restores nothing, so a getter's row has to come
  // before its setter's.
  static const std::map<std::string, std::pair<const char*, std::string>> all = {
      {"get18E4", {"Switch1/ch0", "0"}},         {"set18E4", {"Switch1/ch0", "-12"}},
      {"get2F9E", {"Switch1/com1", "0"}},        {"set2F9E", {"Switch1/com1", "1"}},
      {"get648", {"Switch1/ch3", "2"}},          {"get646", {"Switch1/ch3", "1"}},
      {"get642", {"Switch1/ch3", "62.5"}},       {"get644", {"Switch1/ch3", "30"}},
      {"get647", {"Switch1/ch3", "2"}},          {"get645", {"Switch1/ch3", "1"}},
      {"get643", {"Switch1/ch3", "60"}},         {"get649", {"Switch1/ch3", "30"}},
      {"get651", {"Switch1/ch3", "150"}},        {"get650", {"Switch1/ch3", "150"}},
      {"get18E5", {"Switch1/ch3", "2"}},         {"get640", {"Switch1/com0", "30000000"}},
      {"get641", {"Switch1/com0", "50"}},        {"get1244", {"Switch1", "0.02"}},
      {"set1244", {"Switch1", "0.25"}},          {"get17DA", {"Switch1", "0"}},
      {"set17DA", {"Switch1", "1"}},             {"get22DB", {"Switch1", "0"}},
      {"set22DB", {"Switch1", "1"}},             {"get1243", {"Switch1", "1"}},
      {"get17DC", {"Switch1", "k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14, k15"}},
      {"get18E6", {"Switch1", "16"}},
      {"get18E7", {"Switch1", "ch0, ch1, ch2, ch3, ch4, ch5, ch6, ch7, com0, com1"}},
      {"get18E8", {"Switch1", "10"}},            {"get18E9", {"Switch1", "8"}},
      {"get18EA", {"Switch1", "2"}},             {"get193D", {"Switch1", "2-Wire 8x2 Matrix"}},
      {"get301A", {"Switch1", "25"}},
  };
  return all;
}

// The type code the trace should carry for the row's value. A form not named here falls through to
// 79, so a new form needs its own branch.
int32_t valueType(const tRow& r) {
  const std::string f = form(r);
  return f == "u32" ? 1 : f == "f64" ? 19 : f == "enum" ? 101 : f == "bool" ? 21 : 79;
}

class SwitchAccessors : public namedAccessorTest::tNamedAccessorTest {
 protected:
  // Clears the error text first, so what errorText holds afterwards comes from this call alone.
  // The identifier is passed apart from the row so that a test can give a wrong one.
  tOutcome call(const tRow& r, const std::string& objectName, uint32_t id, bool nullValue = false,
                const std::string& given = "") {
    clearText();
    return namedAccessorTest::callRow(r, object(objectName), id, nullValue, given, nullptr, &errorText);
  }
  // Counts the calls logged since the last clearCallLog, so a test clears the log before the call
  // it wants to count.
  static size_t frameworkCalls(const tRow& r) {
    return qzvyxTesting::callsTo(std::string("nQZMSAI100::") + r.exportName).size();
  }
};

// Takes each switch row through three calls: the right identifier, a wrong one and a null value.
// The call log is cleared before each, so the counts show whether a refusal came before or after
// the framework was asked.
TEST_F(SwitchAccessors, EveryRowAnswersWithItsSwitchsValueAndRefusesAnotherIdentifierOrANullValue) {
  size_t rows = 0;
  for (const tRow& r : kRows) {
    if (!isSwitchRow(r)) continue;
    ++rows;
    SCOPED_TRACE(r.exportName);
    const auto it = expected().find(r.exportName);
    // A switch row added to the table without an entry in expected() stops the test here, before
    // the iterator is used.
    ASSERT_NE(it, expected().end());
    const std::string objectName = it->second.first, value = it->second.second;

    tool->clear();
    qzvyxTesting::clearCallLog();
    // The value goes to getters as well, but only a setter's outcome depends on it; a getter's
    // result is compared with it below.
    const tOutcome got = call(r, objectName, r.identifier, false, value);
    ASSERT_EQ(got.code, 0) << (errorText ? oxkrtTest::text(errorText) : "");
    if (isGet(r)) {
      EXPECT_EQ(got.value, value);
    }
    EXPECT_EQ(frameworkCalls(r), 1u);
    const qzpeekrTesting::tCall* traced = only(r.cookie);
    ASSERT_NE(traced, nullptr) << r.cookie;
    ASSERT_GE(traced->params.size(), 2u);
    EXPECT_EQ(traced->params[0].name, r.object);
    EXPECT_EQ(traced->params[0].bytes, objectName);
    const std::vector<qzpeekrTesting::tDescriptor>& values = isGet(r) ? traced->results : traced->params;
    // A get's value is its first traced result; a set's is its third parameter, after the object
    // name and one more.
    const size_t at = isGet(r) ? 0 : 2;
    ASSERT_GT(values.size(), at);
    EXPECT_EQ(values[at].name, r.label);
    EXPECT_EQ(values[at].typeCode, valueType(r));
    if (!isGet(r)) {
      // Reads through the matching getter with the same identifier: after set18E4 writes -12,
      // get18E4 has to give -12.
      EXPECT_EQ(call(getterOf(r), objectName, r.identifier).value, value) << "read back";
    }

    // Another identifier: refused, nothing asked; scalars hold their
    // presets, a text what the caller had.
    qzvyxTesting::clearCallLog();
    // One past the row's own identifier: get1244 is called with 0x1245.
    const tOutcome wrong = call(r, objectName, r.identifier + 1, false, value);
    EXPECT_EQ(wrong.code, kErrorAttributeClassMismatch);
    EXPECT_EQ(frameworkCalls(r), 0u);
    if (isGet(r)) {
      EXPECT_EQ(wrong.value, form(r) == "enum" ? "-1" : isScalar(r) ? "0" : "keep");
    }

    // A null value: a scalar get or a set refused first; a text get asks
    // the framework, writes nothing, then refuses it.
    tool->clear();
    qzvyxTesting::clearCallLog();
    const bool asks = isGet(r) && !isScalar(r);
    EXPECT_EQ(call(r, objectName, r.identifier, true, value).code, kErrorNullOutput);
    EXPECT_EQ(frameworkCalls(r), asks ? 1u : 0u);
  }
  // Catches switch rows that vanish from the table, which the loop would otherwise pass over in
  // silence.
  EXPECT_EQ(rows, 32u) << "the switch channels' 17 rows and the switch devices' 15";
}

// The steps build on each other: each get reads what the last accepted set left, so their order
// matters.
TEST_F(SwitchAccessors, TheSettlingTimeHoldsForTheProcessAndANegativeOneIsRefused) {
  const tRow& get = row("get1244");
  const tRow& set = row("set1244");
  // Zero is the edge of the accepted range: it is stored, while -1 below is refused.
  EXPECT_EQ(call(set, "Switch1", 0x1244, false, "0").code, 0);
  EXPECT_EQ(call(get, "Switch1", 0x1244).value, "0");
  // 0.125 is a power of two and so exact in a double, which lets the text compare equal after the
  // round trip.
  EXPECT_EQ(call(set, "Switch1", 0x1244, false, "0.125").code, 0);
  EXPECT_EQ(call(get, "switch1", 0x1244).value, "0.125") << "the name in any case";
  EXPECT_EQ(call(set, "Switch1", 0x1244, false, "-1").code, kErrorValueNotSupported);
  // Still the value from before the refused set, so the check on the sign comes before anything is
  // stored.
  EXPECT_EQ(call(get, "Switch1", 0x1244).value, "0.125") << "nothing changed";
  // Booleans of any non-zero byte set 1.
  EXPECT_EQ(call(row("set17DA"), "Switch1", 0x17DA, false, "128").code, 0);
  EXPECT_EQ(call(row("get17DA"), "Switch1", 0x17DA).value, "1");
}

TEST_F(SwitchAccessors, UnknownChannelsAndDevicesThatAreNoSwitchAreNamed) {
  // The matrix has ch0 to ch7, so ch9 is a missing channel on a device that does exist.
  EXPECT_EQ(call(row("get648"), "Switch1/ch9", 0x648).code, kErrorPhysicalChannelNotFound);
  // Has to come before the next call, which clears the error text.
  EXPECT_NE(oxkrtTest::text(errorText).find("Switch1/ch9"), std::string::npos) << oxkrtTest::text(errorText);
  // The code depends on what was asked: a channel of a device that is no switch gives
  // kErrorNotASwitch, a switch attribute of that device itself kErrorAttributeNotSupported, and an
  // unknown device kErrorDeviceNotFound.
  EXPECT_EQ(call(row("get648"), "Dev1/ai0", 0x648).code, kErrorNotASwitch);
  EXPECT_EQ(call(row("get18E6"), "Dev1", 0x18E6).code, kErrorAttributeNotSupported);
  EXPECT_EQ(call(row("get1244"), "NoSuchSwitch", 0x1244).code, kErrorDeviceNotFound);
  // A text getter whose device fails leaves the empty text.
  EXPECT_EQ(call(row("get17DC"), "Dev1", 0x17DC).value, "");
}

}  // namespace
