// The accessors of devices by name, every row of their table on the devices
// of the embedded default: the device's value, the call's trace, another
// identifier and a null value refused before the framework is asked; then
// the qualification of the name, the families' conversions after errors and
// warnings, the traces of arrays, and the setters' values, which a device
// reset keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzmhwcfu_testing.h>
#include <qzvyx/tConfigSessionManager.h>
#include <qzvyxfu_testing.h>

#include "accessorTestSupport.h"
#include "namedAccessorCalls.h"
#include "namedAccessorFixture.h"
#include <namedAccessorRows.h>
#include "oxkrtTestSupport.h"
#include "tracingFixture.h"

namespace {

using accessorTest::disposeHandle;
using accessorTest::disposeStringArray;
using accessorTest::hostArray;
using accessorTest::hostArrayText;
using accessorTest::stringArrayText;
using accessorTest::valueText;
using namedAccessorRows::kRows;
using namedAccessorRows::tRow;

using namedAccessorTest::form;
using namedAccessorTest::getterOf;
using namedAccessorTest::isGet;
using namedAccessorTest::isScalar;
using namedAccessorTest::tOutcome;

// Which device each row reads, and what it answers there: a value as text,
// or "!code" for an error.
const std::map<std::string, std::pair<const char*, std::string>>& expected() {
  // For a getter the second text is what it must return, for a setter what is written and then
  // read back; a semicolon parts the elements of an array. The order of the rows matters where
  // both work on one device: get2ECF expects 0 on Dev1 and set2ECF writes 1 there, so the getter's
  // row has to be visited first. The same goes for get2FEB with 12 and set2FEB with 40.
  static const std::map<std::string, std::pair<const char*, std::string>> all = {
      {"get1860", {"Dev1", "1"}},
      {"get1864", {"Dev1", "31.5"}},
      {"get1868", {"Dev1", "24"}},
      {"get1867", {"Dev1", "23"}},
      {"get1861", {"Dev3", "rack 2"}},
      {"set1861", {"Dev1", "inlet side"}},
      {"get191C", {"Dev1", "64"}},
      {"get223B", {"Dev1", "33.25"}},
      {"get2FEB", {"Dev1", "12"}},
      {"set2FEB", {"Dev1", "40"}},
      {"get2FEC", {"Dev2", "5000"}},
      {"get22CA", {"Dev1", "1"}},
      {"get29A9", {"Dev1", "14643"}},
      {"get631", {"Dev1", "Simulated Multifunction Device"}},
      {"get231D", {"Dev1", "31233"}},
      {"get632", {"Dev2", "13631490"}},
      {"get2F6D", {"Dev1", "Simulated Terminal Block"}},
      {"get2F6E", {"Dev1", "31489"}},
      {"get2F6F", {"Dev1", "10485761"}},
      {"get2A8A", {"Dev1", "!-200452"}},
      {"get3171", {"Dev1", "!-200452"}},
      {"get3178", {"Dev1", ""}},
      {"get29B6", {"Chassis1", "Mod1;Mod2"}},
      {"get231E", {"Mod1", "Mod1/ai0;Mod1/ai1;Mod1/ai2;Mod1/ai3"}},
      {"get2FD2", {"Dev1", "10322;10134;15917"}},
      {"get2337", {"Dev1", "Dev1/_int0;Dev1/_int1"}},
      {"get231F", {"Dev1", "Dev1/ao0;Dev1/ao1"}},
      {"get2FD3", {"Dev2", "10322;10134;14750"}},
      {"get2320", {"Mod2", "Mod2/port0/line0;Mod2/port0/line1;Mod2/port0/line2;Mod2/port0/line3;Mod2/port0/line4;"
                           "Mod2/port0/line5;Mod2/port0/line6;Mod2/port0/line7"}},
      {"get2321", {"Dev1", "Dev1/port0;Dev1/port1;Dev1/port2"}},
      {"get2322", {"Mod2", "Mod2/port0/line0;Mod2/port0/line1;Mod2/port0/line2;Mod2/port0/line3;Mod2/port0/line4;"
                           "Mod2/port0/line5;Mod2/port0/line6;Mod2/port0/line7"}},
      {"get2323", {"Mod2", "Mod2/port0"}},
      {"get2324", {"Dev1", "Dev1/ctr0;Dev1/ctr1;Dev1/ctr2;Dev1/ctr3"}},
      {"get2FD4", {"Dev1", "10179;10256;10354;10125"}},
      {"get2325", {"Dev1", "Dev1/ctr0;Dev1/ctr1;Dev1/ctr2;Dev1/ctr3"}},
      {"get2FD5", {"Dev1", "10538;10119;10000"}},
      {"get2FD6", {"Dev2", "1"}},
      {"get2326", {"Dev1", "12582"}},
      {"get2327", {"Dev1", "4"}},
      {"get2328", {"Dev1", "0"}},
      {"get2520", {"Dev1", "4158652416"}},
      {"get2521", {"Dev1", "4156555264"}},
      {"get2329", {"Dev2", "1"}},
      {"get232A", {"Dev2", "3"}},
      {"get29B7", {"Mod1", "Chassis1"}},
      {"get29B8", {"Mod2", "2"}},
      {"get3161", {"Mod1", "!-200452"}},
      {"get3162", {"Mod1", "!-200452"}},
      {"get2A8B", {"Dev3", "simulated-supply"}},
      {"get2A8C", {"Dev3", "192.168.10.23"}},
      {"get2A8D", {"Dev3", "0.0.0.0"}},
      {"get2A40", {"Dev3", "/Dev3/ai/SampleClock;/Dev3/ai/StartTrigger"}},
      {"get2ECF", {"Dev1", "0"}},
      {"set2ECF", {"Dev1", "1"}},
  };
  return all;
}

// Runs a table row as a call and gives the tests three views of it: the outcome with code and
// value, the framework's log through frameworkCalls, and the trace through tool. The logs add up
// over calls, so a test clears them before the call whose entries it counts.
class NamedAccessors : public namedAccessorTest::tNamedAccessorTest {
 protected:
  LStrHandle* device(const std::string& text) { return object(text); }
  std::vector<qzvyxTesting::tCall> frameworkCalls(const tRow& row) {
    return qzvyxTesting::callsTo(std::string("nQZMSAI100::") + row.exportName);
  }

  // Calls the row's export on `objectName` with `id` (namedAccessorCalls.h).
  tOutcome call(const tRow& row, LStrHandle* objectName, uint32_t id, bool nullValue = false,
                const std::string& given = "", void* session = nullptr) {
    // Whatever text an earlier call left goes first, so that errorText afterwards speaks of this
    // call alone; the check that a warning leaves it null rests on this.
    clearText();
    return namedAccessorTest::callRow(row, objectName, id, nullValue, given, session, &errorText);
  }
  // The type code of the row's value in the trace.
  static int32_t valueType(const tRow& row) {
    // Describes the first value entry only. Where the count leads, that is the count's code 3
    // whatever the elements are; a form not named here falls through to 102, the code of its
    // elements.
    const std::string f = form(row);
    if (f == "u32") return 1;
    if (f == "f64") return 19;
    if (f == "enum") return 101;
    if (f == "bool") return 21;
    if (f == "string") return 79;
    if (f == "stringArray") return 3;  // the count comes first
    if (f == "u32Array") return 3;
    return 102;  // the elements first
  }
};

TEST_F(NamedAccessors, EveryRowAnswersWithItsDevicesValueAndRefusesAnotherIdentifierOrANullValue) {
  size_t deviceRows = 0;
  for (const tRow& row : kRows) {
    // The other objects' rows, and the switches', have tests of their own.
    if (std::string(row.object) != "activeDevice" || std::string(row.table) != "namedAccessorsDevice.tsv") continue;
    ++deviceRows;
    SCOPED_TRACE(row.exportName);
    const auto it = expected().find(row.exportName);
    ASSERT_NE(it, expected().end());
    const std::string deviceName = it->second.first, value = it->second.second;

    // The device's value, traced.
    tool->clear();
    qzvyxTesting::clearCallLog();
    const tOutcome got = call(row, device(deviceName), row.identifier, false, value);
    if (value.starts_with("!")) {
      // The mark is cut off and the rest read as a number: "!-200452" becomes -200452.
      EXPECT_EQ(got.code, std::stoi(value.substr(1)));
    } else {
      ASSERT_EQ(got.code, 0) << (errorText ? oxkrtTest::text(errorText) : "");
      if (isGet(row)) {
        EXPECT_EQ(got.value, value);
      }
    }
    // This holds for the rows that expect an error too: their code comes after the framework was
    // asked, unlike the refusals further down, which leave this log empty.
    ASSERT_EQ(frameworkCalls(row).size(), 1u);
    EXPECT_EQ(frameworkCalls(row)[0]["name"], deviceName) << "the default session qualifies with nothing";
    const qzpeekrTesting::tCall* traced = only(row.cookie);
    ASSERT_NE(traced, nullptr) << row.cookie;
    ASSERT_GE(traced->params.size(), 2u);
    EXPECT_EQ(traced->params[0].name, "activeDevice");
    EXPECT_EQ(traced->params[0].bytes, deviceName);
    EXPECT_EQ(traced->params[1].name, "attributeID");
    EXPECT_EQ(traced->params[1].typeCode, isGet(row) ? 100 : 99);
    const std::vector<qzpeekrTesting::tDescriptor>& values = isGet(row) ? traced->results : traced->params;
    // A getter's value leads its results. A setter's value is a parameter and stands third, behind
    // the device and the identifier.
    const size_t at = isGet(row) ? 0 : 2;
    ASSERT_GT(values.size(), at);
    const std::string label = row.label;
    const bool countFirst = form(row) == "stringArray" || form(row) == "u32Array";
    // Scalars and texts have their entry even after an error, and so do the setters' values. A
    // failed array getter is the one case left out of the check.
    if (got.code == 0 || !isGet(row) || isScalar(row) || form(row) == "string") {
      EXPECT_EQ(values[at].name, countFirst ? label + ".size" : label);
      EXPECT_EQ(values[at].typeCode, isGet(row) ? valueType(row) : (form(row) == "string" ? 79 : valueType(row)));
    }
    // Setters read back through their getters.
    if (!isGet(row)) {
      // A setter and its getter share one identifier, so the setter's row supplies it for the
      // reading as well.
      EXPECT_EQ(call(getterOf(row), device(deviceName), row.identifier).value, value);
    }

    // Another identifier: refused, nothing asked; a scalar holds its preset,
    // a text or array what the caller had.
    qzvyxTesting::clearCallLog();
    // The next identifier may well be a valid one elsewhere: for get231D it is 0x231E, which
    // get231E accepts. Each accessor takes its own and no other.
    const tOutcome wrong = call(row, device(deviceName), row.identifier + 1, false, value);
    EXPECT_EQ(wrong.code, kErrorAttributeClassMismatch);
    ASSERT_NE(errorText, nullptr);
    EXPECT_NE(oxkrtTest::text(errorText).find("-200233"), std::string::npos);
    const qzvyxTesting::tReportedStatus refusedAt = qzvyxTesting::lastReportedStatus();
    EXPECT_EQ(refusedAt.file, "objects\\codegen\\qzoxkai_nr_mbcs\\oxkgeneratedAttributes");
    // The offset from the row's line is the same for getters and setters, so this pins down which
    // accessor refused, not merely that one did.
    EXPECT_EQ(refusedAt.line, row.line + 4);
    EXPECT_EQ(frameworkCalls(row).size(), 0u);
    if (isGet(row)) {
      const std::string f = form(row);
      // The value each form must show after the refusal: -1 for an enum and 0 for the other
      // scalars, as presets; "keep" for texts and string arrays and "5" for the remaining arrays,
      // as the caller's untouched content.
      const std::string held = f == "u32" || f == "bool" ? "0" : f == "f64" ? "0" : f == "enum" ? "-1"
                               : f == "string" || f == "stringArray" ? "keep" : "5";
      EXPECT_EQ(wrong.value, held);
    }

    // A null value, with the right identifier or another: refused first.
    for (uint32_t id : {row.identifier, row.identifier + 1}) {
      tool->clear();
      qzvyxTesting::clearCallLog();
      // The same code for both identifiers shows that the null check comes before the identifier
      // check; the other way round, the second turn would give the mismatch.
      EXPECT_EQ(call(row, device(deviceName), id, true, value).code, kErrorNullOutput);
      EXPECT_EQ(frameworkCalls(row).size(), 0u);
      const qzpeekrTesting::tCall* refused = only(row.cookie);
      ASSERT_NE(refused, nullptr);
      if (isGet(row)) {
        ASSERT_FALSE(refused->results.empty());
        // A text getter still traces an entry under its label when the value is null. For the
        // other forms the error text is already the first result.
        EXPECT_EQ(refused->results[0].name, form(row) == "string" ? label : "extendedErrorInfoForPeekr")
            << "no value entry";
      } else if (form(row) == "string") {
        ASSERT_GE(refused->params.size(), 3u);
        EXPECT_EQ(refused->params[2].size, 0) << "an empty text";
      } else {
        // Just the device and the identifier; the value that would come third is left out, not
        // traced as zero.
        EXPECT_EQ(refused->params.size(), 2u);
      }
    }
  }
  // Guards the loop itself: if the filter matched no row, all the checks inside would pass unrun.
  // The number equals the entries of expected(), so a row added to the device table needs an entry
  // there and a new count here.
  EXPECT_EQ(deviceRows, 54u);
}

// Searches by export name. A name the table does not hold yields the first row instead of a
// failure, so the spelling must match the table's exactly.
const tRow& row(const char* exportName) {
  for (const tRow& r : kRows)
    if (std::string(r.exportName) == exportName) return r;
  return kRows[0];
}

TEST_F(NamedAccessors, TheNameIsQualifiedWithTheSessionUnlessItHoldsTheMarker) {
  const tRow& productNumber = row("get231D");
  // A session of another store: its text follows a bare name, an empty one too.
  nQZMSAI100::tConfigSession* session = nullptr;
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tConfigSessionManager::getInstance(status)->getSessionForURL(u"C:\\stores\\other.ini", session, status);
  ASSERT_EQ(status.getCode(), 0);
  // The marker is "::||::". A name without it gets the marker and the session's URL appended; a
  // name that holds it passes unchanged, whatever key follows and with the blank before it kept.
  struct {
    const char* given;
    const char* reached;
  } cases[] = {{"Dev1", "Dev1::||::URL=C:\\stores\\other.ini"},
               {"", "::||::URL=C:\\stores\\other.ini"},
               {"Dev1::||::URL=far", "Dev1::||::URL=far"},
               {"Dev1 ::||::hostname=box", "Dev1 ::||::hostname=box"}};
  for (const auto& c : cases) {
    qzvyxTesting::clearCallLog();
    // Only the name that reached the framework counts here, so the outcome is not looked at.
    call(productNumber, device(c.given), 0x231D, false, "", session);
    ASSERT_EQ(frameworkCalls(productNumber).size(), 1u) << c.given;
    EXPECT_EQ(frameworkCalls(productNumber)[0]["name"], c.reached);
  }
  // Without a session manager the name passes as it is, and nothing fails.
  qzvyxTesting::withholdSessionManager(true);
  qzvyxTesting::clearCallLog();
  const tOutcome unqualified = call(productNumber, device("Dev1"), 0x231D, false, "", session);
  // Switched back before the checks, since a failing ASSERT leaves the test at once and would
  // otherwise keep the manager withheld for whatever runs next.
  qzvyxTesting::withholdSessionManager(false);
  EXPECT_EQ(unqualified.code, 0);
  EXPECT_EQ(unqualified.value, "31233");
  ASSERT_EQ(frameworkCalls(productNumber).size(), 1u);
  EXPECT_EQ(frameworkCalls(productNumber)[0]["name"], "Dev1");
  // A session pointer that names no session: refused, never used.
  qzvyxTesting::clearCallLog();
  // The pointer is not null and points at real memory, so a mere null check could not refuse it.
  // The value then reads 0, the preset of a u32, as after a wrong identifier.
  int forged = 0;
  const tOutcome refused = call(productNumber, device("Dev1"), 0x231D, false, "", &forged);
  EXPECT_EQ(refused.code, kErrorInvalidSession);
  EXPECT_EQ(refused.value, "0");
  EXPECT_EQ(frameworkCalls(productNumber).size(), 0u);
}

// The accessors by name and the capabilities read the same device record.
TEST_F(NamedAccessors, TheProductNumberIsTheCapabilitiesOne) {
  for (const char* name : {"Dev1", "Dev2", "Mod1", "Chassis1"}) {
    // The two start out different, so a pair of calls that wrote nothing could not pass as equal.
    uint32_t byName = 0, capability = 1;
    EXPECT_EQ(get231D(nullptr, device(name), 0x231D, &byName, &errorText), 0);
    EXPECT_EQ(getCapabilitiesU32AP(nullptr, device(name), 0x7A51, &capability, &errorText), 0);
    EXPECT_EQ(byName, capability) << name;
  }
}

TEST_F(NamedAccessors, FamiliesConvertBooleansAndResetOutputsAfterAFrameworkError) {
  // Framework 2 reads as byte 1; byte 0x80 writes 1.
  qzvyxTesting::scriptNamedAccessorU32(2);
  EXPECT_EQ(call(row("get22CA"), device("Dev1"), 0x22CA).value, "1");
  // 128 is 0x80, whose lowest bit is clear. The test is therefore for non-zero: taking the low bit
  // alone would send 0 to the framework, and passing the byte on would send 128.
  EXPECT_EQ(call(row("set2ECF"), device("Dev1"), 0x2ECF, false, "128").code, 0);
  EXPECT_EQ(frameworkCalls(row("set2ECF"))[0]["value"], "1");

  // After a framework error: the empty text, no string elements, a count of 0.
  for (const char* failing : {"get631", "get231E", "get2F6E", "get2FD2"}) {
    qzvyxTesting::scriptNamedAccessorCode(kErrorDeviceNotFound);
    // The four getters cover the forms that are not scalars: a text, a string array, a u32 array
    // and an array traced with its elements first. An empty array is also written as an empty
    // text, so one expectation fits them all.
    const tOutcome out = call(row(failing), device("Dev1"), row(failing).identifier);
    EXPECT_EQ(out.code, kErrorDeviceNotFound) << failing;
    EXPECT_EQ(out.value, "") << failing;
  }
  // A warning: the value converted, the code returned without text.
  qzvyxTesting::scriptNamedAccessorCode(kWarningStoppedBeforeDone);
  const tOutcome warned = call(row("get231E"), device("Dev1"), 0x231E);
  EXPECT_EQ(warned.code, kWarningStoppedBeforeDone);
  // All 16 channel names of Dev1 arrive, where the error above emptied the same getter's array.
  EXPECT_EQ(accessorTest::splitText(warned.value).size(), 16u);
  EXPECT_EQ(errorText, nullptr);
}

TEST_F(NamedAccessors, ArraysAreTracedByTheirCountAndTheirFirstElements) {
  // 16 channels: the count and 5 labelled names.
  tool->clear();
  call(row("get231E"), device("Dev1"), 0x231E);
  const qzpeekrTesting::tCall* channels = only("getAI.PhysicalChans");
  ASSERT_NE(channels, nullptr);
  // The count, five names and two entries behind them. The names from the sixth channel on are not
  // traced, though the count still says 16.
  ASSERT_EQ(channels->results.size(), 8u);
  EXPECT_EQ(channels->results[0].name, "DevAIPhysicalChansValue.size");
  const int32_t sixteen = 16;
  // The trace holds the count as the raw bytes of a 32-bit integer, so the expected 16 is brought
  // into the same form and not compared as the text "16".
  EXPECT_EQ(tracingTests::bytesOf(&sixteen, 1), channels->results[0].bytes);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(channels->results[1 + k].name, "DevAIPhysicalChansValue[" + std::to_string(k) + "]");
    EXPECT_EQ(channels->results[1 + k].bytes, "Dev1/ai" + std::to_string(k));
  }
  // A 29-character label loses its closing bracket.
  tool->clear();
  call(row("get2F6D"), device("Dev1"), 0x2F6D);
  ASSERT_NE(only("getAccessory.ProductTypes"), nullptr);
  // With "[0]" the name would have 32 characters and it stops at 31. The 23-character label above
  // keeps its bracket at 26. The limit is one of element names: the count's name in the next test
  // stands whole at 33.
  EXPECT_EQ(only("getAccessory.ProductTypes")->results[1].name, "DevAccessoryProductTypesValue[0");
  // Three measurement types: the 12 bytes of the elements before the count.
  tool->clear();
  call(row("get2FD2"), device("Dev1"), 0x2FD2);
  const qzpeekrTesting::tCall* types = only("getAI.MeasTypes");
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->results[0].name, "DevAISupportedMeasTypesValue");
  EXPECT_EQ(types->results[0].size, 12);
  EXPECT_EQ(types->results[0].typeCode, 102);
  EXPECT_EQ(types->results[1].name, "DevAISupportedMeasTypesValue.size");
}

TEST_F(NamedAccessors, TenU32ElementsAreTracedAsEightUnderTheCountsName) {
  // By default Dev1 has a single accessory number, 31489, too few to reach the limit of the trace.
  // The ten are in force while this object lives, so it has to be a named variable and not a
  // temporary.
  qzmhwcfTesting::tScopedConfiguration configuration(
      u"[Device Dev1]\nAccessory.ProductNums = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n");
  tool->clear();
  EXPECT_EQ(call(row("get2F6E"), device("Dev1"), 0x2F6E).value, "1;2;3;4;5;6;7;8;9;10");
  const qzpeekrTesting::tCall* numbers = only("getAccessory.ProductNums");
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(numbers->results[0].name, "DevAccessoryProductNumsValue.size");
  EXPECT_EQ(numbers->results[1].name, "DevAccessoryProductNumsValue.size");
  // Eight elements of 4 bytes each: the 9 and the 10 reach the caller, as checked above, but not
  // the trace.
  EXPECT_EQ(numbers->results[1].size, 32);
  // Count and elements share one name here, so the type code tells them apart: 3 for the count, 2
  // for the elements.
  EXPECT_EQ(numbers->results[1].typeCode, 2);
}

TEST_F(NamedAccessors, TheSettersValuesSurviveADeviceResetAndAnOverlongTextChangesNothing) {
  // 7 here and 1 for set2ECF differ from the defaults 12 and 0, so a reset that restored the
  // defaults would be noticed.
  EXPECT_EQ(call(row("set2FEB"), device("Dev1"), 0x2FEB, false, "7").code, 0);
  EXPECT_EQ(call(row("set1861"), device("Dev1"), 0x1861, false, "  bench 4 ").code, 0);
  EXPECT_EQ(call(row("set2ECF"), device("Dev1"), 0x2ECF, false, "1").code, 0);
  ASSERT_EQ(VyrDeviceReset(*device("Dev1"), &errorText), 0);
  EXPECT_EQ(call(row("get2FEB"), device("Dev1"), 0x2FEB).value, "7");
  // The blanks at both ends are gone and the one inside stays.
  EXPECT_EQ(call(row("get1861"), device("Dev1"), 0x1861).value, "bench 4") << "as the white-space filter left it";
  EXPECT_EQ(call(row("get2ECF"), device("Dev1"), 0x2ECF).value, "1");
  // Dev3 keeps 16 characters.
  const tOutcome tooLong = call(row("set1861"), device("Dev3"), 0x1861, false, "seventeen letters");
  // The text has 17 characters, one more than Dev3 takes. It is refused as a whole, not cut to 16,
  // so the next read still finds the default text.
  EXPECT_EQ(tooLong.code, kErrorValueNotSupported);
  EXPECT_EQ(call(row("get1861"), device("Dev3"), 0x1861).value, "rack 2");
  // A PXI slot of a PCI device is not supported.
  EXPECT_EQ(call(row("get232A"), device("Dev1"), 0x232A).code, kErrorAttributeNotSupported);
}

}  // namespace
