/*
 * Tests the functions that attach descriptions to a status and the description classes themselves.
 * setStatusWithPropertyID either raises a code together with an attribute item or leaves the
 * status alone, depending on what it already holds. addErrorContextToDescription later adds a name
 * to an existing description, at most once and not where an object name is present. Allocation
 * failures are injected throughout, to show which status or description they change and that
 * setStatusWithPropertyID leaks nothing.
 */
#include "reportablesTesting.h"

#include <qzpalu_testing.h>
#include <qzvyx/tGenericStatusDescription.h>

#include "source/qzoxkai/text/oxkstatusDescription.h"

using namespace reportablesTesting;
using namespace nQZOXKAI100;

namespace {

// For 0 the status stays untouched, with an empty file name, which the tests rely on when nothing
// is raised.
tStatus2 statusHolding(int32_t code) {
  tStatus2 status;
  if (code) status.setCode(code, "before", "before.cpp", 1);
  return status;
}

struct tMergeCase {
  // The code held before the call, and the code the call tries to raise.
  int32_t current, code;
  bool raised;
};
// An error replaces 0 or a warning, a warning replaces only 0, and 0 replaces nothing. So 200000
// does not displace 200001, while an error does; an error already held stays against both.
const tMergeCase kMergeCases[] = {
    {0, 0, false},
    {0, kErrorTimingAttributesDisagree, true},
    {0, 200000, true},
    {200001, 200000, false},
    {200001, kErrorTimingAttributesDisagree, true},
    {kErrorRangeBoundsReversed, kErrorTimingAttributesDisagree, false},
    {kErrorRangeBoundsReversed, 200000, false},
};

TEST(SetStatusWithPropertyID, FollowsTheSetRuleAndNamesTheAttribute) {
  for (const tMergeCase& c : kMergeCases) {
    SCOPED_TRACE(std::to_string(c.current) + " <- " + std::to_string(c.code));
    tStatus2 status = statusHolding(c.current);
    setStatusWithPropertyID(0x1234, c.code, "genericAttributes", 77, status);
    if (c.raised) {
      EXPECT_EQ(status.getCode(), c.code);
      EXPECT_STREQ(status.getComponent(), "qzoxkai_nr_mbcs");
      EXPECT_STREQ(status.getFile(), "genericAttributes");
      EXPECT_EQ(status.getLine(), 77u);
      // Key 43 is kReportKeyPropertyID, and the attribute ID is the only item.
      EXPECT_EQ(itemsOf(status.getDescription()), "43=<{p:0x1234");
    } else {
      EXPECT_EQ(status.getCode(), c.current);
      EXPECT_STREQ(status.getFile(), c.current ? "before.cpp" : "");
      // When the code is not raised, no description may be attached to the old one either.
      EXPECT_EQ(status.getDescription(), nullptr);
    }
  }
}

// Each allocation of the description, failed in turn: the failure replaces
// the code being raised, an error already held stays, nothing leaks.
TEST(SetStatusWithPropertyID, AFailedDescriptionIsRaisedInstead) {
  const long live = qzpalTesting::liveBlockCount();
  // Fails the first allocation, then the second, and so on, until a call completes without meeting
  // the failure. The number of allocations need not be known in advance.
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    // Starts from a warning, so both the requested error and kErrorOutOfMemory are able to replace
    // it.
    tStatus2 status = statusHolding(200001);
    qzpalTesting::failAllocation(n);
    setStatusWithPropertyID(0x1234, kErrorTimingAttributesDisagree, "genericAttributes", 77, status);
    bool failedHere = status.getCode() == kErrorOutOfMemory;
    // If the call made fewer than n allocations, the failure is still armed and would hit the
    // checks below.
    qzpalTesting::failAllocation(0);
    if (!failedHere) {
      EXPECT_EQ(status.getCode(), kErrorTimingAttributesDisagree);
      EXPECT_EQ(itemsOf(status.getDescription()), "43=<{p:0x1234");
      EXPECT_GE(n, 3);  // the description, the reportable's copy, the item list
      break;
    }
    EXPECT_EQ(status.getDescription(), nullptr);
    // Repeats the same failure on a status that already holds an error; neither the new code nor
    // the failed allocation may replace it.
    tStatus2 error = statusHolding(-1);
    qzpalTesting::failAllocation(n);
    setStatusWithPropertyID(0x1234, kErrorTimingAttributesDisagree, "genericAttributes", 77, error);
    qzpalTesting::failAllocation(0);
    EXPECT_EQ(error.getCode(), -1);
  }
  // The statuses live inside the loop body, so their descriptions have been released by now.
  EXPECT_EQ(qzpalTesting::liveBlockCount(), live);
}

TEST(ErrorContext, IsAddedOnceToAStatusDescription) {
  tStatus2 status;
  tStatus2Description description(status);
  tPropertyIDReportable property(0x1234, status);
  description.addReportItem(kReportKeyPropertyID, property, status);
  addErrorContextToDescription(&description, u"Dev1/ai0");
  // The description already has an error context, so the second name is ignored and ai0 stays.
  addErrorContextToDescription(&description, u"Dev1/ai1");
  EXPECT_EQ(itemsOf(&description), "43=<{p:0x1234 0=<{s:Dev1/ai0");
  EXPECT_EQ(description.findMatchingUsageType(kUsageErrorContext)->key, 0);

  tStatus2Description named;
  tIntrinsicTypeReportable<tWideString> name(u"Task", status);
  // An item with the object-name usage already tells what the error is about, so no context is
  // added beside it. The attribute item above did not have that effect.
  named.addReportItem(7, kUsageObjectName, name, status);
  addErrorContextToDescription(&named, u"Dev1/ai0");
  EXPECT_EQ(itemsOf(&named), "7=<{s:Task");

  // Null and an object that is no description are both accepted and ignored.
  addErrorContextToDescription(nullptr, u"Dev1/ai0");
  tIntrinsicTypeReportable<uint32_t> notADescription(1, status);
  addErrorContextToDescription(&notADescription, u"Dev1/ai0");
  EXPECT_EQ(status.getCode(), 0);
}

TEST(ErrorContext, IsSetOnceInTheFrameworkDescription) {
  tStatus2 status;
  nQZMSTS100::tGenericStatusDescription generic;
  addErrorContextToDescription(&generic, u"Dev1/ai0");
  addErrorContextToDescription(&generic, u"Dev1/ai1");
  ASSERT_NE(generic.getText(kUsageErrorContext), nullptr);
  EXPECT_EQ(*generic.getText(kUsageErrorContext), u"Dev1/ai0");
  // In this class the context is stored as a text under its usage type, so the list of report
  // items stays empty.
  EXPECT_EQ(generic.getReportItemCount(), 0u);

  nQZMSTS100::tGenericStatusDescription named;
  named.set(kUsageObjectName, u"Task", status);
  addErrorContextToDescription(&named, u"Dev1/ai0");
  EXPECT_EQ(named.getText(kUsageErrorContext), nullptr);
  tVector<nQZMSTS100::tUsageAndDataType> entries;
  named.getUsageAndDataTypeVector(entries, status);
  // The entry list confirms that the refused context left no empty entry behind.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].usageType, kUsageObjectName);
  EXPECT_EQ(status.getCode(), 0);
}

TEST(ErrorContext, AFailureIsSilent) {
  tStatus2 status = statusHolding(kErrorAttributeChangeRefused);
  status.setDescription(new tStatus2Description);
  // Armed after the description exists, so the first allocation made while adding the context
  // fails. The function takes no status, and the caller's error must stay as it was.
  qzpalTesting::failAllocation(1);
  addErrorContextToDescription(status.getDescription(), u"Dev1/ai0");
  qzpalTesting::failAllocation(0);
  EXPECT_EQ(status.getCode(), kErrorAttributeChangeRefused);
  EXPECT_EQ(status.getDescription()->getReportItemCount(), 0u);
}

TEST(DiscreteRangeErrorDescription, ItemsInOrder) {
  tStatus2 status;
  nQZQUOKKO_1_0::tDiscreteRangeErrorDescription<int32_t> description(5, tVector<int32_t>{10287, 10140, 10141},
                                                                     status);
  EXPECT_EQ(status.getCode(), 0);
  // The items are the attribute, the refused value 5 and the allowed values, in that order. The
  // attribute ID 0x1225 is not passed in; it comes with the value type.
  EXPECT_EQ(itemsOf(&description), "43=<{p:0x1225 36=<{e:5 19=<{e:10287|e:10140|e:10141");
  const auto* allowed = nQZORB100::orbCast<tEnumPropertyReportable>(description.findReportItem(19)->reportable);
  ASSERT_NE(allowed, nullptr);
  EXPECT_EQ(allowed->getPropertyID(), 0x1225u);

  // Its class and copies are those of the status description.
  int32_t code = 0;
  // A copy is a plain status description, so the range class adds nothing that would be lost by
  // copying.
  EXPECT_EQ(description.getClass(code).getClassID(), tStatus2Description::___classID);
  tStatus2Description* copy = description.clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(itemsOf(copy), itemsOf(&description));
  // clone hands the copy to the caller, who must delete it.
  delete copy;
}

TEST(DiscreteRangeErrorDescription, AFailureStaysInTheCallersStatus) {
  tStatus2 status;
  qzpalTesting::failAllocation(2);  // the copy of the first item
  nQZQUOKKO_1_0::tDiscreteRangeErrorDescription<int32_t> description(5, tVector<int32_t>{1}, status);
  qzpalTesting::failAllocation(0);
  EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
  // The first item could not be copied, and the later ones are skipped because the status now
  // holds an error.
  EXPECT_EQ(description.getReportItemCount(), 0u);  // nothing after the failure
}

TEST(ClearStatus, ReleasesAndResets) {
  tStatus2 empty;
  // The function returns its own argument, so calls can be chained, and it accepts a status that
  // is already empty.
  EXPECT_EQ(&clearStatus(empty), &empty);
  EXPECT_EQ(empty.getCode(), 0);
  tStatus2 error = statusHolding(-1);
  clearStatus(error);
  EXPECT_EQ(error.getCode(), 0);
  EXPECT_STREQ(error.getFile(), "");
}

TEST(StatusDescription, ItemsAndText) {
  tStatus2 status;
  tStatus2Description description;
  description.addHeader(12, status);
  tIntrinsicTypeReportable<uint32_t> count(2, status);
  tPropertyIDReportable property(0x1407, status);
  description.addReportItem(kReportKeyPropertyID, property, status);
  description.addReportItem(kReportKeyNameCount, count, status);
  tIntrinsicTypeReportable<double> value(0.1, status);
  description.addReportItem(kReportKeyValue, value, status);
  // Adding without naming a usage stores kUsageValue for this key.
  EXPECT_EQ(description.findReportItem(kReportKeyNameCount)->usageType, kUsageValue);
  EXPECT_EQ(description.findReportItem(1), nullptr);
  tDefaultReportableTranslator plain;
  tWideString text;
  description.toString(plain, text, status);
  // Headers come first, one to a line, then each item as key and text. Items keep the order in
  // which they were added, so 49 stands before 44.
  EXPECT_EQ(narrow(text), "12\n43: 0x1407\n49: 2\n44: 0.1\n");

  // A failed item leaves the description as it was.
  qzpalTesting::failAllocation(1);
  description.addReportItem(kReportKeyNameCount, count, status);
  qzpalTesting::failAllocation(0);
  EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
  EXPECT_EQ(description.getReportItemCount(), 3u);
  // No allocation fails this time; the error left in status by the previous call is enough to stop
  // it.
  description.addReportItem(kReportKeyNameCount, count, status);  // nothing after an error
  EXPECT_EQ(description.getReportItemCount(), 3u);
}

}  // namespace
