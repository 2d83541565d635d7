// The exports that work on a task's channels after their creation: the
// rollback, the cold-junction parameters and the custom channel attributes,
// each on the task the host hands over.
#include <functional>
#include <iterator>

#include <qzpalu_testing.h>

#include "channelTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace channelTest;
using namespace nQZVYXA100;

using ChannelSupport = tracingTests::tTraced<ChannelTest>;
using tracingTests::shape;

// Gives size_t(-1) when no snapshot can be taken, so a task that cannot be read fails each
// comparison with an expected count instead of looking like a task without channels.
size_t channelCount(tTask* task) {
  qzvyxTesting::tTaskSnapshot snapshot;
  return qzvyxTesting::snapshotOf(task, snapshot) ? snapshot.channels.size() : size_t(-1);
}

TEST_F(ChannelSupport, RollbackTakesTheNamedChannelsOutAndIgnoresOthers) {
  // The range Dev1/ai0:1 makes two channels, named a and b, and the second call adds a third, so
  // the task holds three before the rollback. Clearing the tool then drops the trace of the
  // creations.
  RefnumCookie task = refnum("rollback");
  ASSERT_EQ(aiVoltage(task, "Dev1/ai0:1", "a, b"), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(aiVoltage(task, "Dev1/ai2", "kept"), 0) << oxkrtTest::text(errorOut);
  tool->clear();
  // The third name matches no channel of the task, and the call still has to return 0: an unknown
  // name is passed over, not reported.
  ASSERT_EQ(VyrRollbackFailedChannelCreations(sessionOf(task), str("a, b, notInTheTask"), errorOut), 0)
      << oxkrtTest::text(errorOut);
  // Three channels less a and b leaves one.
  EXPECT_EQ(channelCount(sessionOf(task)), 1u);
  // The reader reads the channel that stayed only.
  UHandle data = reals({});
  ASSERT_EQ(VyrReadNChanNSamp2DF64(sessionOf(task), 2, 1.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  // The 2D array starts with its two dimension sizes, the number of channels first. A reader still
  // set up for the old channel list would give 3 here.
  EXPECT_EQ(reinterpret_cast<const int32_t*>(*data)[0], 1);
  const qzpeekrTesting::tCall* call = only("VyrRollbackFailedChannelCreations");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(shape(call->params), "taskName:79,channelNames:79");
  EXPECT_EQ(shape(call->results), "extendedErrorInfoForPeekr:79,:23");
  // Both results are counted: the error text and the unnamed return value with type code 23.
  EXPECT_EQ(call->returnsEnded, 2);
}

TEST_F(ChannelSupport, AfterANamesOutputThatFailedRollbackRemovesTheChannelsMade) {
  // The channel made first has to survive the rollback below, which shows that only the names
  // listed are removed and not the whole task's channels.
  RefnumCookie task = refnum("rollback failed names");
  ASSERT_EQ(aiVoltage(task, "Dev1/ai7", "first"), 0) << oxkrtTest::text(errorOut);
  // The host cannot grow the names' handle: the channels are made, their names lost.
  namesOut = str("");
  // These handles are made before the failure is armed, so that it meets an allocation inside the
  // export and not one of the test's own.
  LStrHandle physical = str("Dev1/ai0:1"), names = str("a, b"), scale = str("");
  // The argument picks which allocation from here on fails, 1 being the next one; 0 switches the
  // failure off again.
  oxkrtTesting::failAllocation(1);
  const int32_t code = VyrCreateAIVoltageChan(nullptr, task, physical, names, kDefault, -10, 10, kVolts, scale,
                                              namesOut, errorOut);
  // Switched off before the first assertion, because a failing ASSERT leaves the test at once and
  // would otherwise leave the failure armed for whatever runs next.
  oxkrtTesting::failAllocation(0);
  ASSERT_EQ(code, kErrorOutOfMemory) << oxkrtTest::text(errorOut);
  // The call reported an error, yet a and b exist beside the earlier channel: 1 + 2 = 3. An error
  // code from a creation therefore does not mean that nothing was created.
  ASSERT_EQ(channelCount(sessionOf(task)), 3u);
  // The rollback goes by the names that were asked for, since the creation could not hand any
  // back.
  ASSERT_EQ(VyrRollbackFailedChannelCreations(sessionOf(task), str("a, b"), errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(channelCount(sessionOf(task)), 1u);
  UHandle data = reals({});
  ASSERT_EQ(VyrReadNChanNSamp2DF64(sessionOf(task), 2, 1.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(reinterpret_cast<const int32_t*>(*data)[0], 1) << "the reader no longer has them";
}

TEST_F(ChannelSupport, ATaskWithoutANameTracesTheChannelNamesFirst) {
  // Created directly instead of through refnum, so the test has to destroy the task itself at the
  // end.
  tTask* task = qzvyxTesting::createTask(u"");
  ASSERT_NE(task, nullptr);
  tool->clear();
  EXPECT_EQ(VyrRollbackFailedChannelCreations(task, str("none"), errorOut), 0) << oxkrtTest::text(errorOut);
  const qzpeekrTesting::tCall* call = only("VyrRollbackFailedChannelCreations");
  ASSERT_NE(call, nullptr);
  // The taskName entry that other tasks have in front is left out altogether, not traced as an
  // empty text, so the channel names move to the first place and the count of parameters drops
  // from 2 to 1.
  EXPECT_EQ(shape(call->params), "channelNames:79");
  EXPECT_EQ(call->paramsEnded, 1);
  EXPECT_TRUE(qzvyxTesting::destroyTask(task));
}

TEST_F(ChannelSupport, RollbackRefusesARunningTaskAndKeepsItsChannels) {
  RefnumCookie task = refnum("running rollback");
  ASSERT_EQ(aiVoltage(task, "Dev1/ai0"), 0) << oxkrtTest::text(errorOut);
  // Continuous sampling has no last sample, so the task cannot finish by itself between the start
  // and the rollback.
  ASSERT_EQ(sampleClock(sessionOf(task), kContinuous, 1000), 0);
  ASSERT_EQ(VyrControl(sessionOf(task), 0, &errorOut), 0) << oxkrtTest::text(errorOut);
  // The name given is that of an existing channel, so the refusal can come only from the task's
  // state; the count that follows shows that the channel was not removed before the error was
  // found.
  EXPECT_EQ(VyrRollbackFailedChannelCreations(sessionOf(task), str("Dev1/ai0"), errorOut), kErrorTaskIsRunning);
  EXPECT_EQ(channelCount(sessionOf(task)), 1u);
  EXPECT_EQ(VyrControl(sessionOf(task), 1, &errorOut), 0);
}

// A destroyed task, and pointers never issued as tasks (a small number and
// an address on the stack, neither to be read through).
TEST_F(ChannelSupport, AStaleTaskIsTheFrameworksInvalidTaskForEveryExport) {
  // The pointer is kept after the task is destroyed, so the exports have to recognise it as
  // invalid by its value alone.
  tTask* stale = qzvyxTesting::createTask(u"stale");
  ASSERT_TRUE(qzvyxTesting::destroyTask(stale));
  uint64_t onTheStack[4] = {};
  // The position in this table is the number shown in the trace of a failure: 0 is the rollback, 1
  // the cold junction, 2 to 5 the attribute writers. A new export that takes a task belongs here
  // too.
  const std::function<int32_t(tTask*)> exports[] = {
      [&](tTask* t) { return VyrRollbackFailedChannelCreations(t, str("a"), errorOut); },
      [&](tTask* t) { return VyrSetCJCParameters(t, str(""), kCJCConstant, str(""), errorOut); },
      [&](tTask* t) { return VyrSetCustomChannelAttributeBool(t, str(""), str("n"), 1, errorOut); },
      [&](tTask* t) { return VyrSetCustomChannelAttributeI32(t, str(""), str("n"), 1, errorOut); },
      [&](tTask* t) { return VyrSetCustomChannelAttributeF64(t, str(""), str("n"), 1, errorOut); },
      [&](tTask* t) { return VyrSetCustomChannelAttributeString(t, str(""), str("n"), str("v"), errorOut); },
  };
  // Three pointers against six exports make 18 calls, each of which must return the same code.
  for (tTask* task : {stale, reinterpret_cast<tTask*>(uintptr_t(0x1234)), reinterpret_cast<tTask*>(onTheStack)}) {
    for (size_t i = 0; i < std::size(exports); ++i) {
      SCOPED_TRACE(std::to_string(reinterpret_cast<uintptr_t>(task)) + ", export " + std::to_string(i));
      (**errorOut).cnt = 0;
      EXPECT_EQ(exports[i](task), kErrorInvalidTask);
      // The text's length was set to 0 just before the call, so any text found here was written by
      // this export and not left over from the previous round.
      EXPECT_FALSE(oxkrtTest::text(errorOut).empty());
    }
  }
}

// Fixture for the cold-junction tests. It builds a task that mixes channels with and without a
// cold junction, and reads the cold-junction channel back through the attribute getter, so the
// tests check what the task holds and not only what the export returned.
class CJC : public ChannelSupport {
 protected:
  // Two thermocouples on Dev1/ai0:1 (a constant cold junction) and a voltage on Dev1/ai2.
  RefnumCookie thermocouples(const std::string& name) {
    // EXPECT is used here because ASSERT cannot stand in a function that returns a value. The task
    // is returned even when a creation failed, with the failure recorded.
    RefnumCookie task = refnum(name);
    EXPECT_EQ(VyrCreateAIThrmcplChan(nullptr, task, str("Dev1/ai0:1"), str(""), 0, 100, kTemperatureDegC,
                                     kThermocoupleK, kCJCConstant, 25, str(""), namesOut, errorOut),
              0)
        << oxkrtTest::text(errorOut);
    EXPECT_EQ(aiVoltage(task, "Dev1/ai2"), 0) << oxkrtTest::text(errorOut);
    return task;
  }
  std::string cjcChannelOf(RefnumCookie task, const std::string& channel) {
    LStrHandle selector = str(channel);
    // The getter receives the addresses of both handles and leaves its answer in this one. An
    // empty answer means that no cold-junction channel is set, as for the constant source the
    // fixture starts with.
    LStrHandle value = str("");
    EXPECT_EQ(getChannelWstringObservableChanAP(sessionOf(task), &selector, nQZMSAI100::kAttributeCJCChannel, &value,
                                                &errorOut),
              0)
        << oxkrtTest::text(errorOut);
    return oxkrtTest::text(value);
  }
};

TEST_F(CJC, AnEmptyListSetsEveryThermocoupleAndTheChannelIsTrimmed) {
  RefnumCookie task = thermocouples("cjc all");
  tool->clear();
  // The task also holds a voltage channel, which has no cold junction. With an empty list that is
  // no error, unlike when the voltage channel is listed by name.
  ASSERT_EQ(VyrSetCJCParameters(sessionOf(task), str(""), kCJCChannel, str(" Dev1/ai5 "), errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(cjcChannelOf(task, "Dev1/ai0"), "Dev1/ai5");
  EXPECT_EQ(cjcChannelOf(task, "Dev1/ai1"), "Dev1/ai5");
  const qzpeekrTesting::tCall* call = only("VyrSetCJCParameters");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(shape(call->params), "taskName:79,activeChannel:79,cjcSource:103,cjcChannel:79");
  // An enumeration is traced as two 32-bit integers, first the attribute identifier that labels it
  // and then the value, so 8 bytes are compared here.
  int32_t pair[2] = {0x1035, kCJCChannel};
  EXPECT_EQ(call->params[2].bytes, tracingTests::bytesOf(pair, 2));
  auto made = qzvyxTesting::callsTo("MAPISetCJCParameters");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.back()["channels"], "[]") << "an empty list";
  EXPECT_EQ(made.back()["cjcChannel"], "Dev1/ai5");
}

TEST_F(CJC, AListedChannelOfAnotherKindIsRefusedNamingIt) {
  RefnumCookie task = thermocouples("cjc other");
  // The range covers Dev1/ai1, a thermocouple, and Dev1/ai2, the voltage channel; one unsuitable
  // channel is enough to refuse the whole list.
  EXPECT_EQ(VyrSetCJCParameters(sessionOf(task), str("Dev1/ai1:2"), kCJCChannel, str("Dev1/ai5"), errorOut),
            kErrorAttributeNotSupported);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev1/ai2"), std::string::npos) << oxkrtTest::text(errorOut);
  EXPECT_EQ(cjcChannelOf(task, "Dev1/ai1"), "") << "nothing changes";
  // The same call without Dev1/ai2 succeeds, so the voltage channel alone caused the refusal.
  // Dev1/ai0 was not listed and must stay as it was.
  ASSERT_EQ(VyrSetCJCParameters(sessionOf(task), str("Dev1/ai1"), kCJCChannel, str("Dev1/ai5"), errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_EQ(cjcChannelOf(task, "Dev1/ai1"), "Dev1/ai5");
  EXPECT_EQ(cjcChannelOf(task, "Dev1/ai0"), "");
}

// --- Custom attributes ---

using tCustomWrite = std::function<int32_t(tTask*, LStrHandle channels, LStrHandle name, LStrHandle& error)>;

// One writer with the fixed value it writes and the text expected when that value is read back.
// The last argument of write makes host strings, because the table is built outside the fixture;
// only the string row uses it.
struct tCustomRow {
  const char* type;
  std::string expected;  // as the testing header gives it
  std::function<int32_t(tTask*, LStrHandle, LStrHandle, LStrHandle, std::function<LStrHandle(const std::string&)>)>
      write;
};

std::vector<tCustomRow> customRows() {
  return {
      {"bool", "bool 1",
       [](tTask* t, LStrHandle c, LStrHandle n, LStrHandle e, auto) {
         return VyrSetCustomChannelAttributeBool(t, c, n, 1, e);
       }},
      {"i32", "i32 -7",
       [](tTask* t, LStrHandle c, LStrHandle n, LStrHandle e, auto) {
         return VyrSetCustomChannelAttributeI32(t, c, n, -7, e);
       }},
      {"f64", "f64 2.5",
       [](tTask* t, LStrHandle c, LStrHandle n, LStrHandle e, auto) {
         return VyrSetCustomChannelAttributeF64(t, c, n, 2.5, e);
       }},
      {"string", "string  two  words ",
       [](tTask* t, LStrHandle c, LStrHandle n, LStrHandle e, auto str) {
         // The value is kept exactly, unlike the attribute's name: "string", a separating space
         // and " two  words " give the two spaces after the type and the one at the end in the
         // expected text.
         return VyrSetCustomChannelAttributeString(t, c, n, str(" two  words "), e);
       }},
  };
}

TEST_F(ChannelSupport, EachTypeIsWrittenToTheNamedChannelsUnderItsFilteredName) {
  RefnumCookie task = refnum("custom");
  ASSERT_EQ(aiVoltage(task, "Dev1/ai0:2", "a, b, c"), 0) << oxkrtTest::text(errorOut);
  auto text = [&](const std::string& s) { return str(s); };
  for (const tCustomRow& row : customRows()) {
    SCOPED_TRACE(row.type);
    tool->clear();
    // The list says "A" while the channel is "a", so names match without regard to case. The
    // attribute name loses its outer white space but keeps the space inside, which makes it "gain
    // note".
    ASSERT_EQ(row.write(sessionOf(task), str("A, b"), str(" \tgain note\n"), errorOut, text), 0)
        << oxkrtTest::text(errorOut);
    std::string value;
    ASSERT_TRUE(qzvyxTesting::customChannelAttribute(sessionOf(task), u"a", "gain note", value));
    EXPECT_EQ(value, row.expected);
    ASSERT_TRUE(qzvyxTesting::customChannelAttribute(sessionOf(task), u"b", "gain note", value));
    // Channel c belongs to the task but was not listed, so it must not have the attribute.
    EXPECT_FALSE(qzvyxTesting::customChannelAttribute(sessionOf(task), u"c", "gain note", value));
    EXPECT_TRUE(tool->calls().empty()) << "not traced";
  }
}

TEST_F(ChannelSupport, WithoutAWriterEveryTypeIsAWrongClassAfterTheNamesWereExpanded) {
  RefnumCookie task = refnum("custom withheld");
  ASSERT_EQ(aiVoltage(task, "Dev1/ai0"), 0) << oxkrtTest::text(errorOut);
  // From here on the task offers no writer for custom attributes, which turns a call with a valid
  // channel and name into kErrorWrongClass.
  ASSERT_TRUE(qzvyxTesting::withholdChannelSupport(sessionOf(task), true));
  auto text = [&](const std::string& s) { return str(s); };
  for (const tCustomRow& row : customRows()) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(row.write(sessionOf(task), str("Dev1/ai0"), str("n"), errorOut, text), kErrorWrongClass);
    EXPECT_FALSE(oxkrtTest::text(errorOut).empty());
    // A name of no channel is refused first: the names are expanded before the lookup.
    EXPECT_EQ(row.write(sessionOf(task), str("nope"), str("n"), errorOut, text), kErrorChannelNotInTask);
  }
}

TEST_F(ChannelSupport, AChannelListThatCannotGrowIsAMemoryErrorNeverFewerChannels) {
  RefnumCookie task = refnum("custom memory");
  ASSERT_EQ(aiVoltage(task, "Dev1/ai0:1", "a, b"), 0) << oxkrtTest::text(errorOut);
  bool failed = false;
  // Each round fails a later allocation of the same call. Once n is greater than the number of
  // allocations the call makes, nothing fails and the call succeeds, so both branches below are
  // reached without the test knowing that number.
  for (long n = 1; n <= 40; ++n) {
    // Each round writes an attribute of its own, attribute1, attribute2 and so on, so a value left
    // by an earlier success cannot pass for one written in this round.
    const std::string name = "attribute" + std::to_string(n);
    LStrHandle nameHandle = str(name), channels = str("a, b");
    qzpalTesting::failAllocation(n);
    int32_t code = VyrSetCustomChannelAttributeI32(sessionOf(task), channels, nameHandle, 3, errorOut);
    // Switched off before the lookups, so that they cannot run into the failure meant for the
    // export.
    qzpalTesting::failAllocation(0);
    std::string value;
    const bool a = qzvyxTesting::customChannelAttribute(sessionOf(task), u"a", name, value);
    const bool b = qzvyxTesting::customChannelAttribute(sessionOf(task), u"b", name, value);
    if (code == 0) {
      // Together the two branches rule out the half-done case: a list cut down to one channel
      // would show as a success without b, or as a failure with a already written.
      EXPECT_TRUE(a && b) << "success wrote both channels, at " << n;
    } else {
      failed = true;
      EXPECT_EQ(code, kErrorOutOfMemory) << n;
      EXPECT_FALSE(a || b) << "a failure wrote nothing, at " << n;
    }
  }
  // Guards against a loop that proves nothing: if no round had failed, the memory branch would
  // never have been checked.
  EXPECT_TRUE(failed) << "some allocation of the call was made to fail";
}

}  // namespace
