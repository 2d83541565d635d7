// The read timeout update on a reader whose timeout attribute a test
// scripts: written only when it differs from the cached one, committed and
// rolled back as its attribute asks, and refused for a missing or mistyped
// attribute.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzvyxfu_testing.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/reads/oxkread.h"

namespace nQZOXKAI100 {
namespace {

// A reader that has only its timeout attribute.
class tTimeoutReader final : public iTaskReader {
 public:
  // Not owned: the test keeps the attribute alive while the reader may hand it out. Null stands
  // for a reader that lacks the attribute.
  iAttribute* attribute = nullptr;
  // Counts lookups that find nothing too, so an unchanged count proves that an update stopped
  // before it reached the reader.
  int lookups = 0;

  // Leaves the status alone even when it returns null, so the error for a missing attribute has to
  // come from the update under test.
  iAttribute* getAttribute(uint32_t identifier, tStatus2&) override {
    ++lookups;
    return identifier == nQZMSAI100::kAttributeReadTimeout ? attribute : nullptr;
  }
  // From here on the methods only complete the interface: they return 0 or do nothing and leave
  // their output pointers unwritten, so this reader cannot serve an actual read.
  uint32_t getNumberOfChannels(uint32_t, tStatus2&) override { return 0; }
  uint32_t getScaledDataWidth(uint32_t, uint32_t, tScaledDataFormat, tStatus2&) override { return 0; }
  uint32_t getMaxScaledDataWidth(uint32_t, tScaledDataFormat, tStatus2&) override { return 0; }
  void read(uint32_t, uint64_t, nQZMSRL100::iScalingStrategy*, uint64_t*, nQZMSEL200::iMultiChannelStreamAttributes2*,
            tStatus2&) override {}
  void readRaw(uint64_t, void*, uint64_t*, void*, tStatus2&) override {}
  uint32_t getRawDataWidthInBits(tStatus2&) override { return 0; }
  void readWithAttributes(uint32_t, uint64_t, nQZMSRL100::iScalingStrategy*, uint64_t*,
                          nQZMSEL200::iMultiChannelStreamAttributes2*, tStatus2&) override {}
  void refetchAttributes(uint32_t, nQZMSEL200::iMultiChannelStreamAttributes2*, tStatus2&) override {}
  uint32_t getRawDataWidth(tStatus2&) override { return 0; }
  uint32_t getDataWidthPerChannel(uint32_t, uint32_t, tStatus2&) override { return 0; }
  void getChannelsToRead(uint32_t, nQZMEL200::tWStringVector&, tStatus2&) override {}
};

// Passes the task, the scripted reader and the cached timeout to the update as separate arguments.
// The cache is thus a plain member that a test can preset and inspect, independent of the task's
// own reader.
class ReadTimeout : public ::testing::Test {
 protected:
  void SetUp() override {
    task = qzvyxTesting::createTask(u"timeoutTask");
    ASSERT_NE(task, nullptr);
    // Drops what creating the task logged, so that the counts below cover only the updates.
    qzvyxTesting::clearCallLog();
  }
  void TearDown() override { qzvyxTesting::destroyTask(task); }
  // Starts at 10.0, the value a rollback must restore. The attribute's commits are answered by
  // `owner`, whose commit code and result a test may change after this call.
  std::unique_ptr<tF64Attribute> timeoutAttribute(bool commitsAtOnce) {
    qzvyxTesting::tTestAttributeScript script;
    script.identifier = nQZMSAI100::kAttributeReadTimeout;
    script.owner = &owner;
    script.commitsAtOnce = commitsAtOnce;
    return qzvyxTesting::makeTestAttribute<tF64Attribute>(script, 10.0);
  }
  // Counts since the log was last cleared, not per update.
  size_t notVerifiedMarks() { return qzvyxTesting::callsTo("setAttributeStateNotVerified").size(); }

  nQZMSAI100::tTask* task = nullptr;
  qzvyxTesting::tScriptedOwner owner;
  tTimeoutReader reader;
  // NaN equals no timeout, so the first update is a write whatever value it brings.
  double cached = std::numeric_limits<double>::quiet_NaN();
};

TEST_F(ReadTimeout, WrittenOnlyWhenItDiffersFromTheCachedOne) {
  for (bool commitsAtOnce : {false, true}) {
    SCOPED_TRACE(commitsAtOnce);
    auto attribute = timeoutAttribute(commitsAtOnce);
    reader.attribute = attribute.get();
    reader.lookups = 0;
    qzvyxTesting::clearCallLog();
    // Without this reset a 5.0 left by the first pass could turn the first update of the second
    // pass into a no-op.
    cached = std::numeric_limits<double>::quiet_NaN();
    tStatus2 status;
    setReadTimeoutIfChanged(5.0, task, reader, cached, status);
    ASSERT_TRUE(status.isOK());
    EXPECT_EQ(attribute->desiredValue, 5.0);
    EXPECT_EQ(attribute->state, 1u);
    EXPECT_EQ(cached, 5.0);
    EXPECT_EQ(notVerifiedMarks(), 1u);
    setReadTimeoutIfChanged(5.0, task, reader, cached, status);
    // Still 1: the second 5.0 matched the cache and never reached the reader.
    EXPECT_EQ(reader.lookups, 1);
    // A NaN never equals the cache: it is looked up every time.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    setReadTimeoutIfChanged(nan, task, reader, cached, status);
    setReadTimeoutIfChanged(nan, task, reader, cached, status);
    // One lookup for 5.0 plus one for each NaN call. Storing the NaN in the cache would not change
    // this, as NaN is unequal even to itself.
    EXPECT_EQ(reader.lookups, 3);
  }
}

// A commit that fails leaves the attribute as it was and the cache too; one
// that changes nothing does not mark the task.
TEST_F(ReadTimeout, ACommitThatFailsIsRolledBack) {
  auto attribute = timeoutAttribute(true);
  reader.attribute = attribute.get();
  owner.commitCode = kErrorValueNotSupported;
  // Matches the attribute's initial value, so 3.0 counts as a change and the checks below can tell
  // restored values from written ones.
  cached = 10.0;
  tStatus2 status;
  setReadTimeoutIfChanged(3.0, task, reader, cached, status);
  EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
  EXPECT_EQ(attribute->desiredValue, 10.0);
  EXPECT_EQ(attribute->coercedValue, 10.0);
  EXPECT_EQ(attribute->state, 0u);
  EXPECT_EQ(cached, 10.0);
  EXPECT_EQ(notVerifiedMarks(), 0u);

  owner.commitCode = 0;
  // The commit now succeeds but reports no change: the cache still moves to 3.0, while the task is
  // not marked.
  owner.commitResult = 0;
  tStatus2 quiet;
  // The same 3.0 is tried again only because the failed commit left the cache at 10.0. It needs a
  // fresh status, since an update given one that holds an error does nothing.
  setReadTimeoutIfChanged(3.0, task, reader, cached, quiet);
  EXPECT_TRUE(quiet.isOK());
  EXPECT_EQ(cached, 3.0);
  EXPECT_EQ(notVerifiedMarks(), 0u);
}

TEST_F(ReadTimeout, AMissingOrMistypedAttributeIsRefused) {
  tStatus2 missing;
  // `reader.attribute` is still null here, so the lookup finds nothing.
  setReadTimeoutIfChanged(3.0, task, reader, cached, missing);
  EXPECT_EQ(missing.getCode(), kErrorAttributeNotSupported);
  EXPECT_STREQ(missing.getFile(), "read");
  EXPECT_EQ(missing.getLine(), 51u);
  auto* description = nQZORB100::orbCast<nQZMDBG100::tStatus2Description>(missing.getDescription());
  ASSERT_NE(description, nullptr);
  EXPECT_NE(description->findReportItem(nQZMDBG100::kReportKeyPropertyID), nullptr);

  qzvyxTesting::tTestAttributeScript script;
  script.identifier = nQZMSAI100::kAttributeReadTimeout;
  script.owner = &owner;
  // Has the right identifier but holds an int32_t, so the lookup succeeds and the type check has
  // to refuse it.
  auto mistyped = qzvyxTesting::makeTestAttribute<tI32Attribute>(script, 10);
  reader.attribute = mistyped.get();
  tStatus2 wrong;
  setReadTimeoutIfChanged(3.0, task, reader, cached, wrong);
  EXPECT_EQ(wrong.getCode(), kErrorWrongClass);
  EXPECT_STREQ(wrong.getFile(), "");
  // Neither refusal touched the cache, so a later update would try the timeout again.
  EXPECT_TRUE(std::isnan(cached));

  // Nothing at all once the status holds an error.
  reader.lookups = 0;
  setReadTimeoutIfChanged(4.0, task, reader, cached, wrong);
  // With the cache still NaN, 4.0 would have caused a lookup; only the error already in `wrong`
  // prevents it.
  EXPECT_EQ(reader.lookups, 0);
}

}  // namespace
}  // namespace nQZOXKAI100
