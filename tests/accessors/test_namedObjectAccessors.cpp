// The accessors of stored objects, physical channels, custom scales and
// timing sources by name: every row of their tables on seeded objects (a
// store file, created scales, tasks configured as timing sources), then the
// names' qualification, the families' conversions and traces, and the
// values the setters leave.
#include <gtest/gtest.h>

#include <qzmhwcf/teds.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>
#include <qzvyx/scaleApi.h>
#include <qzvyx/taskApi.h>
#include <qzvyx/tConfigSessionManager.h>
#include <qzvyx/timingSources.h>
#include <qzvyxfu_testing.h>

#include "accessorTestSupport.h"
#include "namedAccessorCalls.h"
#include "namedAccessorFixture.h"
#include <namedAccessorRows.h>

namespace {

using accessorTest::disposeHandle;
using accessorTest::hostArray;
using accessorTest::hostArrayText;
using accessorTest::valueText;
using namedAccessorRows::kRows;
using namedAccessorRows::tRow;
using nQZMSAI100::tWideString;

using namedAccessorTest::form;
using namedAccessorTest::getterOf;
using namedAccessorTest::isGet;
using namedAccessorTest::isScalar;
using namedAccessorTest::isText;
using namedAccessorTest::tOutcome;

// The switches' rows have a test of their own.
bool isObjectRow(const tRow& row) {
  // Rows are left out on either of two keys, the object they address or the table they come from.
  // Wrapping one side in std::string makes each comparison go by content and not by address.
  return std::string(row.object) != "activeDevice" && std::string(row.table) != "namedAccessorsSwitch.tsv";
}

// Finds a row by scanning the table for its export name. A name that is not there records a
// failure but does not stop the test: the first row comes back so that the reference stays valid,
// and whatever the caller checks next then concerns that other row.
const tRow& row(const char* exportName) {
  for (const tRow& r : kRows)
    if (std::string(r.exportName) == exportName) return r;
  ADD_FAILURE() << "no row " << exportName;
  return kRows[0];
}

std::string number(int64_t v) { return std::to_string(v); }

// Which object each row addresses, and what it answers there (a setter:
// what it is given, which its getter then reads back).
const std::map<std::string, std::pair<const char*, std::string>>& expected() {
  // Built on the first call and kept for the rest of the process. The values are texts so that one
  // comparison serves every form, with list elements joined by semicolons. The Dev2/ai3 entries
  // all come from the 20 bytes of kBasicTeds: 42 at offset 0, 7 at 4, 3 at 8, 99 at 12, the letter
  // C (67) at 16 and 27 at 17, which get21DF answers whole.
  static const std::map<std::string, std::pair<const char*, std::string>> all = {
      {"get22D0", {"Temp1", "Ada Ob"}},
      {"get22D1", {"Temp1", "1"}},
      {"get22D2", {"Temp1", "0"}},
      {"get22D4", {"Stored1", "Ben"}},
      {"get22D5", {"Stored1", "0"}},
      {"get22D6", {"Stored1", "1"}},
      {"get22CC", {"Task1", "Cy Dee"}},
      {"get22CD", {"Task1", "1"}},
      {"get22CE", {"Task1", "1"}},
      {"get2FD7", {"Dev1/ai0", "10322;10134;15917"}},
      {"get2FD9", {"Dev1/ao1", "10322;10134"}},
      {"get2FDA", {"Dev1/ctr0", "10179;10256;10354;10125"}},
      {"get2FDB", {"Dev1/ctr3", "10538;10119;10000"}},
      {"get21DA", {"Dev2/ai3", "42"}},
      {"get21DB", {"Dev2/ai3", "7"}},
      {"get21DC", {"Dev2/ai3", "99"}},
      {"get21DD", {"Dev2/ai3", "3"}},
      {"get21DE", {"Dev2/ai3", "C"}},
      {"get21DF", {"Dev2/ai3", "42;0;0;0;7;0;0;0;3;0;0;0;99;0;0;0;67;27;0;0"}},
      {"get228F", {"Dev2/ai3", "27"}},
      {"get1226", {"linScale", ""}},
      {"set1226", {"linScale", "inlet pressure"}},
      {"get191B", {"linScale", "mV"}},
      {"set191B", {"linScale", "kPa"}},
      {"get18F7", {"linScale", number(nQZVYXA100::kVoltageUnitsVolts)}},
      {"set18F7", {"linScale", number(nQZVYXA100::kCurrentUnitsAmps)}},
      {"get1929", {"mapScale", number(nQZVYXA100::kScaleTypeMapRanges)}},
      {"get1227", {"linScale", "2.5"}},
      {"set1227", {"linScale", "4"}},
      {"get1228", {"linScale", "-1"}},
      {"set1228", {"linScale", "0.5"}},
      {"get1229", {"mapScale", "100"}},
      {"set1229", {"mapScale", "200"}},
      {"get1230", {"mapScale", "0"}},
      {"set1230", {"mapScale", "-50"}},
      {"get1231", {"mapScale", "5"}},
      {"set1231", {"mapScale", "10"}},
      {"get1232", {"mapScale", "-5"}},
      {"set1232", {"mapScale", "-10"}},
      {"get1234", {"polyScale", "0;2"}},
      {"set1234", {"polyScale", "1;3;5"}},
      {"get1235", {"polyScale", "0;0.5"}},
      {"set1235", {"polyScale", "0.25"}},
      {"get1236", {"tableScale", "0;10;20"}},
      {"set1236", {"tableScale", "0;5;10"}},
      {"get1237", {"tableScale", "0;1;2"}},
      {"set1237", {"tableScale", "0;2;4"}},
      {"get2269", {"pulseLoop", number(nQZVYXA100::kTimingSourceFrequency)}},
      {"get2554", {"signalLoop", "0"}},
      {"get226A", {"pulseLoop", "Dev1/ctr0"}},
      {"get224A", {"pulseLoop", "1000"}},
      {"get226F", {"changeLoop", "Dev1/port0/line0, Dev1/port0/line1"}},
      {"get2270", {"changeLoop", ""}},
      {"get226C", {"edgeLoop", "Dev1/ctr1"}},
      {"get224C", {"edgeLoop", number(nQZVYXA100::kEdgeRising)}},
      {"get224D", {"edgeLoop", "4"}},
      {"get224E", {"edgeLoop", "/Dev1/PFI3"}},
      {"get224F", {"signalLoop", number(nQZVYXA100::kSignalSampleClock)}},
  };
  return all;
}

// Seeds each kind of object the rows address: stored objects in a file, four scales, four tasks
// configured as timing sources and one TEDS. The tests compare against these seeds through
// expected(), so a changed seed needs the same change there.
class NamedObjectAccessors : public namedAccessorTest::tNamedAccessorTest {
 protected:
  // The order matters: the store file is written before it becomes the default store, the objects
  // are created after that, and the call log is emptied last.
  void SetUp() override {
    tNamedAccessorTest::SetUp();
    // One file per test case: ctest runs the cases side by side, each in a
    // process of its own, where a fixture's address can be the same.
    storePath = std::filesystem::temp_directory_path() /
                ("namedObjects_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 ".ini");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the store is pointed at it. Stored1 has its author in quotes, which the getter
    // answers without them. Flags holds 2 and 7 to test Booleans that are neither 0 nor 1, and
    // Plain has no keys, to test a missing attribute.
    std::ofstream(storePath) << "[Store]\nChangeNumber = 1\n"
                                "[Chan Temp1]\nAuthor = Ada Ob\nAllowInteractiveEditing = 1\n"
                                "AllowInteractiveDeletion = 0\nPhysicalChannel = Dev1/ai0\n"
                                "[Scale Stored1]\nAuthor = \"Ben\"\nAllowInteractiveEditing = 0\n"
                                "AllowInteractiveDeletion = 1\n"
                                "[Task Task1]\nAuthor = Cy Dee\nAllowInteractiveEditing = 1\n"
                                "AllowInteractiveDeletion = 1\n"
                                "[Task Flags]\nAuthor = x\nAllowInteractiveEditing = 2\nAllowInteractiveDeletion = 7\n"
                                "[Task Plain]\n";
    qzvyxTesting::setDefaultStore(storePath.u16string());
    // Stores loaded earlier in the process are dropped, so that lookups read the file just
    // written.
    qzvyxTesting::dropLoadedStores();
    createScales();
    createTimingSources();
    // A configured basic TEDS (a microphone's) on Dev2/ai3, whose bytes the bit-stream getter returns.
    nQZMDBG100::tStatus2 tedsStatus;
    nQZMHWCF100::tTedsStore::getInstance().writeBitstream(u"Dev2/ai3", kBasicTeds, tedsStatus);
    ASSERT_TRUE(tedsStatus.isOK());
    // The set-up itself goes through the framework, and the tests count framework calls, so those
    // made so far are removed from the log.
    qzvyxTesting::clearCallLog();
  }
  // The length is given because the bytes contain zeros: built from the literal alone, the string
  // would end after its first byte, 42.
  static inline const std::string kBasicTeds{"\x2A\0\0\0\x07\0\0\0\x03\0\0\0\x63\0\0\0C\x1B\0\0", 20};
  // Tasks go first, then the TEDS, which lives in a singleton and would outlast the fixture. The
  // store is unset and unloaded before its file is removed, and the base class is torn down last.
  void TearDown() override {
    nQZMDBG100::tStatus2 status;
    for (nQZMSAI100::tTask* task : tasks) nQZMSAI100::MAPIDestroyTask(task, nullptr, status);
    nQZMHWCF100::tTedsStore::getInstance().erase(u"Dev2/ai3");
    qzvyxTesting::clearDefaultStore();
    qzvyxTesting::dropLoadedStores();
    std::error_code ignored;
    // The overload with an error code does not throw, so a file that is already gone or still held
    // cannot interrupt the teardown.
    std::filesystem::remove(storePath, ignored);
    tNamedAccessorTest::TearDown();
  }

  // The arguments are the values expected() lists. For linScale the slope 2.5 and the intercept -1
  // answer get1227 and get1228. For mapScale 0 and 100 answer get1230 and get1229, and -5 and 5
  // answer get1232 and get1231. For tableScale the first list answers get1237 and the second
  // get1236.
  static void createScales() {
    nQZMDBG100::tStatus2 status;
    tWideString created;
    const int32_t volts = nQZVYXA100::kVoltageUnitsVolts;
    nQZMSAI100::MAPICreateLinScale(u"linScale", 2.5, -1, volts, u"mV", created, status);
    nQZMSAI100::MAPICreateMapScale(u"mapScale", 0, 100, -5, 5, volts, u"%", created, status);
    nQZMSAI100::MAPICreatePolynomialScale(u"polyScale", {0, 2}, {0, 0.5}, volts, u"m", created, status);
    nQZMSAI100::MAPICreateTableScale(u"tableScale", {0, 1, 2}, {0, 10, 20}, volts, u"N", created, status);
    ASSERT_EQ(status.getCode(), 0);
  }

  // Creates a task that the fixture owns: it is remembered in `tasks` and destroyed by TearDown,
  // so callers must not destroy it. An empty channel list gives a task whose channels a later
  // create call adds.
  nQZMSAI100::tTask* newTask(const std::u16string& taskName, const std::u16string& channels) {
    nQZMDBG100::tStatus2 status;
    nQZMSAI100::tTask* task = nullptr;
    tWideString given = taskName;
    nQZMSAI100::MAPICreateTask(task, given, u"", channels, nullptr, status);
    EXPECT_EQ(status.getCode(), 0);
    if (task) tasks.push_back(task);
    return task;
  }

  // The four kinds of source, made by the configurations their creators use.
  void createTimingSources() {
    using namespace nQZVYXA100;
    nQZMDBG100::tStatus2 status;
    nQZPAL100::tVector<tWideString> list;
    nQZMSAI100::tTask* pulses = newTask(u"pulseTask", u"");
    nQZMSAI100::MAPICreateCOPulseChanFreq(pulses, u"Dev1/ctr0", u"", kFrequencyUnitsHertz, kLevelLow, 0, 500, 0.5,
                                          list, status);
    // The timing is configured before the task is made a timing source, and the other three
    // sources below follow the same order: channel, timing, source.
    nQZMSAI100::MAPICfgImplicitTiming(pulses, kAcquisitionContinuous, 1000, status);
    nQZMSAI100::configureTimingSourceFrequency(pulses, u"pulseLoop", kSignalCounterOutputEvent, status);
    ASSERT_EQ(status.getCode(), 0) << "frequency";

    nQZMSAI100::tTask* edges = newTask(u"edgeTask", u"");
    // The counter and the terminal named here are what get226C and get224E answer for edgeLoop.
    nQZMSAI100::MAPICreateCOPulseChanTicks(edges, u"Dev1/ctr1", u"", u"/Dev1/PFI3", kLevelLow, 5u, 4, 4, list,
                                           status);
    nQZMSAI100::MAPICfgImplicitTiming(edges, kAcquisitionContinuous, 1000, status);
    nQZMSAI100::configureTimingSourceDigitalEdgeUsingCounter(edges, u"edgeLoop", kSignalCounterOutputEvent, 4, status);
    ASSERT_EQ(status.getCode(), 0) << "edges";

    nQZMSAI100::tTask* changes = newTask(u"changeTask", u"");
    nQZMSAI100::MAPICreateDIPortChan(changes, u"Dev1/port0/line0:1", u"", list, status);
    // The range line0:1 of the channel stands for these two lines. Both are watched for rising
    // edges, so get226F answers them joined with a comma and a space. The falling list stays
    // empty, which gives get2270 its empty text.
    nQZPAL100::tVector<tWideString> rising{u"Dev1/port0/line0", u"Dev1/port0/line1"}, falling;
    nQZMSAI100::MAPICfgChangeDetectionTiming(changes, rising, falling, kAcquisitionContinuous, 1000, status);
    nQZMSAI100::configureTimingSourceDigitalChangeDetection(changes, u"changeLoop", kSignalChangeDetectionEvent,
                                                            status);
    ASSERT_EQ(status.getCode(), 0) << "change detection";

    // The one source whose task gets its channel at creation. The signal it is configured with is
    // what get224F answers.
    nQZMSAI100::tTask* signal = newTask(u"signalTask", u"Dev1/ai0");
    nQZMSAI100::MAPICfgSampClkTiming(signal, u"", 1000, kEdgeRising, kAcquisitionContinuous, 1000, status);
    nQZMSAI100::configureTimingSourceSignalFromTask(signal, u"signalLoop", kSignalSampleClock, status);
    ASSERT_EQ(status.getCode(), 0) << "signal";
  }

  // A row's framework function has the same name as its export, so the log is searched for that
  // name within the framework's namespace. The result covers everything since the log was last
  // cleared, and the tests therefore clear it just before the call they count.
  static std::vector<qzvyxTesting::tCall> frameworkCalls(const tRow& r) {
    return qzvyxTesting::callsTo(std::string("nQZMSAI100::") + r.exportName);
  }

  // Calls the row's export on `objectName` with `id` (namedAccessorCalls.h).
  tOutcome call(const tRow& r, LStrHandle* objectName, uint32_t id, bool nullValue = false,
                const std::string& given = "", void* session = nullptr) {
    // The error text of an earlier call is dropped first, so that what a test finds in errorText
    // afterwards comes from this call.
    clearText();
    return namedAccessorTest::callRow(r, objectName, id, nullValue, given, session, &errorText);
  }
  // The type code of the first entry traced for a row's value. Enum arrays are traced elements
  // first and the other arrays count first, so for those this is the code of the count, 3. The
  // first test also uses 3 to tell that the entry's name ends in ".size". Forms not listed fall
  // through to 79.
  static int32_t valueType(const tRow& r) {
    const std::string f = form(r);
    if (f == "u32") return 1;
    if (f == "f64") return 19;
    if (f == "enum") return 101;
    if (f == "bool") return 21;
    if (f == "enumArray") return 102;  // the elements first
    if (f == "f64Array" || f == "u8Array" || f == "u32Array") return 3;  // the count first
    return 79;
  }

  std::filesystem::path storePath;
  std::vector<nQZMSAI100::tTask*> tasks;
};

// The objects are seeded once and not again between rows, so a setter's value stays for the rows
// after it. A getter's row must therefore stand before its setter's: get1227 expects the seeded
// 2.5, and set1227 then leaves 4.
TEST_F(NamedObjectAccessors, EveryRowAnswersWithItsObjectsValueAndRefusesAnotherIdentifierOrANullValue) {
  size_t rows = 0;
  for (const tRow& r : kRows) {
    if (!isObjectRow(r)) continue;
    ++rows;
    SCOPED_TRACE(r.exportName);
    const auto it = expected().find(r.exportName);
    // A row without an entry in expected() ends the test here, before the iterator is used.
    ASSERT_NE(it, expected().end());
    const std::string objectName = it->second.first, value = it->second.second;

    // The object's value, traced under the row's names and types.
    tool->clear();
    qzvyxTesting::clearCallLog();
    const tOutcome got = call(r, object(objectName), r.identifier, false, value);
    ASSERT_EQ(got.code, 0) << (errorText ? oxkrtTest::text(errorText) : "");
    if (isGet(r)) {
      EXPECT_EQ(got.value, value);
    }
    // The count is asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(frameworkCalls(r).size(), 1u);
    EXPECT_EQ(frameworkCalls(r)[0]["name"], objectName) << "the default session qualifies with nothing";
    const qzpeekrTesting::tCall* traced = only(r.cookie);
    ASSERT_NE(traced, nullptr) << r.cookie;
    ASSERT_GE(traced->params.size(), 2u);
    EXPECT_EQ(traced->params[0].name, r.object);
    EXPECT_EQ(traced->params[0].bytes, objectName);
    EXPECT_EQ(traced->params[1].name, "attributeID");
    EXPECT_EQ(traced->params[1].typeCode, isGet(r) ? 100 : 99);
    // A getter's value is the first result. A setter's value is a parameter and comes after the
    // object's name and the identifier, at index 2.
    const std::vector<qzpeekrTesting::tDescriptor>& values = isGet(r) ? traced->results : traced->params;
    const size_t at = isGet(r) ? 0 : 2;
    ASSERT_GT(values.size(), at);
    const std::string label = r.label;
    EXPECT_EQ(values[at].name, valueType(r) == 3 ? label + ".size" : label);
    EXPECT_EQ(values[at].typeCode, valueType(r));
    if (!isGet(r)) {
      // A setter and its getter share one identifier, so the setter's own is passed to the getter
      // here.
      EXPECT_EQ(call(getterOf(r), object(objectName), r.identifier).value, value) << "read back";
    }

    // Another identifier: refused before the framework; a scalar holds its
    // preset, a text or array what the caller had.
    qzvyxTesting::clearCallLog();
    // The next identifier up serves as the wrong one. An export accepts its own identifier only,
    // even where the neighbour belongs to another export: 0x1228 is refused by get1227.
    const tOutcome wrong = call(r, object(objectName), r.identifier + 1, false, value);
    EXPECT_EQ(wrong.code, kErrorAttributeClassMismatch);
    ASSERT_NE(errorText, nullptr);
    EXPECT_EQ(frameworkCalls(r).size(), 0u);
    if (isGet(r)) {
      const std::string f = form(r);
      // An enum's preset is -1 and is picked out before the other scalars, whose preset is 0. The
      // texts "keep" and "5" are what the caller's text and array still hold when the call has
      // written nothing.
      const std::string held = f == "enum" ? "-1" : isScalar(r) ? "0" : isText(r) ? "keep" : "5";
      EXPECT_EQ(wrong.value, held);
    }

    // A null value: a scalar get or a set is refused first (with another
    // identifier too); a text, list or array get asks the framework, writes
    // nothing and then refuses it.
    for (uint32_t id : {r.identifier, r.identifier + 1}) {
      tool->clear();
      qzvyxTesting::clearCallLog();
      const tOutcome refused = call(r, object(objectName), id, true, value);
      const bool asks = isGet(r) && !isScalar(r) && id == r.identifier;
      // For example, get1234 called with 0x1234 reaches the framework once and then gives
      // kErrorNullOutput, while with 0x1235 it gives kErrorAttributeClassMismatch and makes no
      // call. For get1227 and set1227 the null value comes first, so both identifiers give
      // kErrorNullOutput.
      EXPECT_EQ(refused.code, asks || !(isGet(r) && !isScalar(r)) ? kErrorNullOutput : kErrorAttributeClassMismatch);
      EXPECT_EQ(frameworkCalls(r).size(), asks ? 1u : 0u);
      const qzpeekrTesting::tCall* t = only(r.cookie);
      ASSERT_NE(t, nullptr);
      if (isScalar(r) && isGet(r)) {
        ASSERT_EQ(t->results.size(), 2u) << "no value entry";
        EXPECT_EQ(t->results[0].name, "extendedErrorInfoForPeekr");
      }
      if (isScalar(r) && !isGet(r)) {
        // The trace of a refused set holds just the object's name and the identifier, as there is
        // no value to record.
        EXPECT_EQ(t->params.size(), 2u);
      }
    }
  }
  // Guards against rows that vanish from the table or escape isObjectRow. A new row needs an entry
  // in expected() and a higher number here.
  EXPECT_EQ(rows, 58u) << "the rows of the stored objects, physical channels, scales and timing sources";
}

TEST_F(NamedObjectAccessors, ANullOutputOfATextGetterReturnsTheFrameworksError) {
  tool->clear();
  // Two things are wrong in this call, the unknown source and the null output. The framework is
  // asked before the output is looked at, so its error is the one returned.
  EXPECT_EQ(call(row("get226C"), object("noSuchLoop"), 0x226C, true).code, kErrorTimingSourceNotFound);
  const qzpeekrTesting::tCall* traced = only("getDigitalEdgeCtr.Counter");
  ASSERT_NE(traced, nullptr);
  ASSERT_EQ(traced->results.size(), 3u);
  EXPECT_EQ(traced->results[0].name, "TimingSrcDigitalEdgeCtrCtrValue");
  // The value still has its entry in the trace, but with no bytes.
  EXPECT_EQ(traced->results[0].size, 0);
  // The same of a list getter.
  EXPECT_EQ(call(row("get1234"), object("noSuchScale"), 0x1234, true).code, kErrorScaleNotFound);
}

TEST_F(NamedObjectAccessors, TheNameIsQualifiedWithTheSessionUnlessItHoldsTheMarkerInAnyCase) {
  const tRow& slope = row("get1227");
  nQZMSAI100::tConfigSession* session = nullptr;
  nQZMDBG100::tStatus2 status;
  // A session opened for a store's URL gives the qualification a text to append.
  nQZMSAI100::tConfigSessionManager::getInstance(status)->getSessionForURL(u"C:\\stores\\other.ini", session, status);
  ASSERT_EQ(status.getCode(), 0);
  // Each name as the host gives it and as the framework receives it. An empty name is still
  // qualified, and a name with a marker passes as it is, blanks included. One trailing zero byte
  // is dropped and no more: of the ten bytes in the last case nine are left, ending in a zero. The
  // explicit lengths keep those zeros in the strings.
  struct {
    std::string given;
    std::string reached;
  } cases[] = {{"linScale", "linScale::||::URL=C:\\stores\\other.ini"},
               {"", "::||::URL=C:\\stores\\other.ini"},
               {" linScale ::||::url=far", "linScale ::||::url=far"},
               {"linScale::||::HOSTNAME=box", "linScale::||::HOSTNAME=box"},
               {std::string("linScale\0", 9), "linScale::||::URL=C:\\stores\\other.ini"},
               {std::string("linScale\0\0", 10), std::string("linScale\0", 9) + "::||::URL=C:\\stores\\other.ini"}};
  for (const auto& c : cases) {
    qzvyxTesting::clearCallLog();
    // The outcome is ignored on purpose, since the scale need not exist under the qualified name.
    // Only the name that reached the framework is checked.
    call(slope, object(c.given), 0x1227, false, "", session);
    ASSERT_EQ(frameworkCalls(slope).size(), 1u) << c.given;
    EXPECT_EQ(frameworkCalls(slope)[0]["name"], c.reached);
  }
}

TEST_F(NamedObjectAccessors, BooleansOfAnyNonZeroValueReadAsOne) {
  EXPECT_EQ(call(row("get22CD"), object("Flags"), 0x22CD).value, "1") << "2 in the store";
  EXPECT_EQ(call(row("get22CE"), object("Flags"), 0x22CE).value, "1") << "7 in the store";
  // A stored object without the key lacks the attribute; an unknown object is named.
  EXPECT_EQ(call(row("get22CC"), object("Plain"), 0x22CC).code, kErrorAttributeNotSupported);
  // The code depends on the kind of object looked up: the same unknown name gives one error as a
  // task and another as a stored channel.
  EXPECT_EQ(call(row("get22CD"), object("Nothing"), 0x22CD).code, kErrorTaskNotFound);
  EXPECT_NE(oxkrtTest::text(errorText).find("Nothing"), std::string::npos) << oxkrtTest::text(errorText);
  EXPECT_EQ(call(row("get22D1"), object("Nothing"), 0x22D1).code, kErrorStoredChannelNotFound);
}

TEST_F(NamedObjectAccessors, ListsAreTracedByTheirCountAndUpToEightElementsUnderTheLabel) {
  // Three measurement types: the elements (12 bytes) before the count.
  tool->clear();
  call(row("get2FD7"), object("Dev1/ai0"), 0x2FD7);
  const qzpeekrTesting::tCall* types = only("getAI.MeasTypes");
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->results[0].name, "PhysicalChanAISupportedMeasTypesValue");
  // Three elements of 4 bytes each.
  EXPECT_EQ(types->results[0].size, 12);
  EXPECT_EQ(types->results[1].name, "PhysicalChanAISupportedMeasTypesValue.size");

  // 20 pre-scaled values: all 20 reach the framework, 8 are traced under the label.
  std::string twenty;
  // The semicolon goes before each number except the first, which gives "0;1;2" and so on up to
  // 19. The log writes the same list with a comma and a space, so it is built separately below.
  for (int i = 0; i < 20; ++i) twenty += (i ? ";" : "") + std::to_string(i);
  tool->clear();
  qzvyxTesting::clearCallLog();
  call(row("set1237"), object("tableScale"), 0x1237, false, twenty);
  ASSERT_EQ(frameworkCalls(row("set1237")).size(), 1u);
  std::string logged;
  for (int i = 0; i < 20; ++i) logged += (i ? ", " : "") + std::to_string(i);
  EXPECT_EQ(frameworkCalls(row("set1237"))[0]["value"], "[" + logged + "]");
  const qzpeekrTesting::tCall* table = only("setTable.PreScaledVals");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->params.size(), 4u);
  EXPECT_EQ(table->params[2].name, "ScaleTablePreScaledValsValue.size");
  const int32_t count = 20;
  // The traced count is the full 20 although the elements are cut: 64 bytes are 8 doubles of 8
  // bytes.
  EXPECT_EQ(table->params[2].bytes, tracingTests::bytesOf(&count, 1));
  EXPECT_EQ(table->params[3].name, "ScaleTablePreScaledValsValue");
  EXPECT_EQ(table->params[3].size, 64);
  EXPECT_EQ(table->params[3].typeCode, 20);

  // A null handle: the empty list, and no list in the trace.
  tool->clear();
  qzvyxTesting::clearCallLog();
  UHandle none = nullptr;
  // The pointer to the handle is valid and only the handle is null. That counts as an empty list,
  // unlike a null pointer, which is refused as a missing value.
  set1236(nullptr, object("tableScale"), 0x1236, &none, &errorText);
  ASSERT_EQ(frameworkCalls(row("set1236")).size(), 1u);
  EXPECT_EQ(frameworkCalls(row("set1236"))[0]["value"], "[]");
  ASSERT_NE(only("setTable.ScaledVals"), nullptr);
  // Only the object's name and the identifier are traced; the count is left out together with the
  // elements.
  EXPECT_EQ(only("setTable.ScaledVals")->params.size(), 2u);

  // A negative count is refused by the conversion; the framework gets the empty list.
  qzvyxTesting::clearCallLog();
  // The block begins with its count as a 32-bit integer. It is made with two elements and then
  // overwritten with -3, so the memory is valid and only the count is wrong.
  UHandle negative = hostArray(std::vector<double>{1, 2});
  *reinterpret_cast<int32_t*>(*negative) = -3;
  // The conversion's error is returned although the framework is still called.
  EXPECT_EQ(set1234(nullptr, object("polyScale"), 0x1234, &negative, &errorText), kErrorOutOfMemory);
  disposeHandle(negative);
  ASSERT_EQ(frameworkCalls(row("set1234")).size(), 1u);
  EXPECT_EQ(frameworkCalls(row("set1234"))[0]["value"], "[]");
}

TEST_F(NamedObjectAccessors, AFailedGetEmptiesTextsAndZeroesListCountsInTheirBlocks) {
  // A list: its block kept, its count 0.
  UHandle array = hostArray(std::vector<double>{7, 8, 9});
  UHandle before = array;
  EXPECT_EQ(get1236(nullptr, object("noSuchScale"), 0x1236, &array, &errorText), kErrorScaleNotFound);
  EXPECT_EQ(array, before);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(*array), 0);
  disposeHandle(array);
  // A parameter of another kind of scale is not the scale's.
  EXPECT_EQ(call(row("get1234"), object("linScale"), 0x1234).code, kErrorAttributeNotSupported);
  // Setters keep to the kind of scale as well: a map scale has no slope to set.
  EXPECT_EQ(call(row("set1227"), object("mapScale"), 0x1227, false, "3").code, kErrorAttributeNotSupported);
  // A joined list whose getter fails: the join still runs, the text is empty.
  const tOutcome failed = call(row("get2270"), object("noSuchLoop"), 0x2270);
  EXPECT_EQ(failed.code, kErrorTimingSourceNotFound);
  EXPECT_EQ(failed.value, "");
  // An empty join is the empty text.
  LStrHandle text = oxkrtTest::hostString("keep");
  EXPECT_EQ(get2270(nullptr, object("changeLoop"), 0x2270, &text, &errorText), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ((*text)->cnt, 0);
  oxkrtTest::dispose(text);
}

TEST_F(NamedObjectAccessors, ScaleSetsAreCheckedAsCreationChecksThemAndTextsKeepTheirInsides) {
  // A description is text, not a list of names: only its ends are trimmed.
  EXPECT_EQ(call(row("set1226"), object("linScale"), 0x1226, false, "  0,5 V \t").code, 0);
  EXPECT_EQ(call(row("get1226"), object("linScale"), 0x1226).value, "0,5 V");
  EXPECT_EQ(call(row("set191B"), object("linScale"), 0x191B, false, " m/s, rel ").code, 0);
  EXPECT_EQ(call(row("get191B"), object("linScale"), 0x191B).value, "m/s, rel");
  // A slope of 0, equal map ends, no coefficients, units no channel has: refused, nothing changed.
  EXPECT_EQ(call(row("set1227"), object("linScale"), 0x1227, false, "0").code, kErrorScaleParameterInvalid);
  EXPECT_EQ(call(row("get1227"), object("linScale"), 0x1227).value, "2.5");
  // The map was created from 0 to 100, so a maximum of 0 would equal its minimum.
  EXPECT_EQ(call(row("set1229"), object("mapScale"), 0x1229, false, "0").code, kErrorScaleParameterInvalid);
  EXPECT_EQ(call(row("set1234"), object("polyScale"), 0x1234, false, "").code, kErrorScaleParameterInvalid);
  EXPECT_EQ(call(row("get1234"), object("polyScale"), 0x1234).value, "0;2");
  EXPECT_EQ(call(row("set18F7"), object("linScale"), 0x18F7, false, "-7").code, kErrorValueNotSupported);
  // Twenty forward coefficients read back whole.
  std::string twenty;
  // Twenty is more than the eight elements a trace shows, so this makes sure that the limit does
  // not touch the value itself.
  for (int i = 1; i <= 20; ++i) twenty += (i > 1 ? ";" : "") + std::to_string(i);
  EXPECT_EQ(call(row("set1234"), object("polyScale"), 0x1234, false, twenty).code, 0);
  EXPECT_EQ(call(row("get1234"), object("polyScale"), 0x1234).value, twenty);
  // A negative slope passes unchanged.
  EXPECT_EQ(call(row("set1227"), object("linScale"), 0x1227, false, "-3").code, 0);
  EXPECT_EQ(call(row("get1227"), object("linScale"), 0x1227).value, "-3");
}

}  // namespace
