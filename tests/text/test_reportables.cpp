/*
 * Tests the reportables, the typed values a status description carries. Class identity comes
 * first: IDs must match those in the status library, and objects made by name must cast to the
 * right types. After that come translation, comparison and cloning for each value type, with
 * expected texts taken from a test translator that marks each value with a type letter. Errors
 * pass through a tStatus2 or, for clone and the class functions, an int32_t; a call that finds an
 * error there does no work.
 */
#include "reportablesTesting.h"

#include <qzpalu_testing.h>
#include <qzmdbgu_testing.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace reportablesTesting;
using nQZORB100::tClass;
using nQZORB100::tObject;

namespace {

template <class T>
using tR = tIntrinsicTypeReportable<T>;

// Clones come from the object library's interface, so they are released through deleteOrbInstance
// and not by a plain delete.
struct tDeleter {
  void operator()(nQZORB100::iCloneable* p) const { nQZORB100::deleteOrbInstance(p); }
};
using tOwned = std::unique_ptr<nQZORB100::iCloneable, tDeleter>;

// The cast result is dereferenced unchecked, so callers first assert that the clone is not null.
const iVariantReportable& asReportable(const tOwned& p) { return *nQZORB100::orbCast<iVariantReportable>(p.get()); }

// A reportable's class identity, as this executable reads it and as the
// status library does, and the class the object library knows by its name.
TEST(ClassIdentity, EqualInEveryModule) {
  const qzmdbgTesting::tStatusLibraryIdentities inLibrary = qzmdbgTesting::statusLibraryIdentities();
  const nQZORB100::tClassID here[6] = {tR<uint32_t>::___classID, tR<double>::___classID,
                                       tR<tWideString>::___classID, tR<int64_t>::___classID,
                                       tR<int32_t>::___classID, tR<uint64_t>::___classID};
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(here[i], nullptr);
    EXPECT_EQ(here[i], inLibrary.reportables[i]) << i;
    // Comparing with the earlier entries only covers each of the 15 pairs once.
    for (int j = 0; j < i; ++j) EXPECT_NE(here[i], here[j]);
    int32_t code = 0;
    // The registered name must lead back to the same ID, which is what lets stored class names be
    // turned into objects.
    EXPECT_EQ(tClass::forName(here[i]->name, code).getClassID(), here[i]) << here[i]->name;
    EXPECT_EQ(code, 0);
  }
  EXPECT_EQ(tPropertyIDReportable::___classID, inLibrary.propertyID);
  EXPECT_EQ(tEnumPropertyReportable::___classID, inLibrary.enumProperty);
  EXPECT_EQ(tStatus2Description::___classID, inLibrary.description);
  EXPECT_EQ(iVariantReportable::___classID, inLibrary.variantReportable);
}

TEST(ClassIdentity, ObjectsMadeByNameAnswerTheirClass) {
  int32_t code = 0;
  // The class for uint32_t is registered under the text "unsigned long", so lookups must use that
  // spelling.
  tClass cls = tClass::forName("nQZMDBG100::tIntrinsicTypeReportable<unsigned long>", code);
  tObject* object = cls.newInstance(code);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_NE(nQZORB100::orbCast<tR<uint32_t>>(object), nullptr);
  EXPECT_NE(nQZORB100::orbCast<iVariantReportable>(object), nullptr);
  // Same size but different signedness is still a different class, so the cast gives null.
  EXPECT_EQ(nQZORB100::orbCast<tR<int32_t>>(object), nullptr);
  EXPECT_EQ(object->getClass(code), cls);
  // The object goes back to the class that made it.
  cls.deleteInstance(object, code);
  EXPECT_EQ(code, 0);

  tClass::forName("no such class", code);
  EXPECT_EQ(code, kErrorWrongClass);
  // The failed lookup left its error in code; clearing it shows that the next error comes from
  // newInstance on an empty tClass.
  code = 0;
  EXPECT_EQ(tClass().newInstance(code), nullptr);
  EXPECT_EQ(code, kErrorWrongClass);
}

// One row per value type: two different values, and their texts.
struct tTypeCase {
  const char* name;
  // Factories instead of finished objects, so that a test can make several equal, independent
  // objects with its own status. The caller owns what they return.
  std::function<iVariantReportable*(tStatus2&)> make, makeOther;
  std::string text;
};

// The lambda holds its own copy of the value, so it can be run repeatedly after maker has
// returned.
template <class T>
std::function<iVariantReportable*(tStatus2&)> maker(T value) {
  return [value](tStatus2& status) { return new tR<T>(value, status); };
}

// The second value differs in one respect only where possible: the sign, or the case of one
// letter. 1 << 40 is 1099511627776, too large for 32 bits.
const tTypeCase kTypes[] = {
    {"u32", maker<uint32_t>(7), maker<uint32_t>(8), "<{u:7"},
    {"f64", maker<double>(2.5), maker<double>(-2.5), "<{f:2.5"},
    {"wide string", maker<tWideString>(u"Dev1/ai0"), maker<tWideString>(u"dev1/ai0"), "<{s:Dev1/ai0"},
    {"i64", maker<int64_t>(-5), maker<int64_t>(5), "<{i:-5"},
    {"i32", maker<int32_t>(-3), maker<int32_t>(3), "<{i:-3"},
    {"u64", maker<uint64_t>(1ull << 40), maker<uint64_t>(1), "<{U:1099511627776"},
};

TEST(IntrinsicTypeReportable, TranslateCompareAndCloneEachType) {
  for (const tTypeCase& c : kTypes) {
    SCOPED_TRACE(c.name);
    tStatus2 status;
    std::unique_ptr<iVariantReportable> a(c.make(status)), same(c.make(status)), other(c.makeOther(status));
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(translated(*a), c.text);
    EXPECT_TRUE(a->isEqualTo(*same, status));
    EXPECT_FALSE(a->isEqualTo(*other, status));  // case matters for strings
    int32_t code = 0;
    // The copy is compared with its source and translated again, so both the values and their type
    // must have been carried over.
    tOwned copy(a->clone(code));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(asReportable(copy).isEqualTo(*a, status));
    EXPECT_EQ(translated(asReportable(copy)), c.text);
    EXPECT_EQ(status.getCode(), 0);
  }
}

// All three hold 5, so only the type can make them unequal, and the order of the operands must not
// matter.
TEST(IntrinsicTypeReportable, DifferentTypesAreNeverEqual) {
  tStatus2 status;
  tR<uint32_t> u(5, status);
  tR<int32_t> i(5, status);
  tPropertyIDReportable p(5, status);
  EXPECT_FALSE(u.isEqualTo(i, status));
  EXPECT_FALSE(i.isEqualTo(u, status));
  EXPECT_FALSE(u.isEqualTo(p, status));
  EXPECT_EQ(status.getCode(), 0);

  tR<double> nan(std::nan(""), status), nan2(std::nan(""), status);
  EXPECT_FALSE(nan.isEqualTo(nan2, status));
  // Values are compared even when both sides are the same object, so a reportable holding NaN is
  // not equal to itself.
  EXPECT_FALSE(nan.isEqualTo(nan, status));

  tStatus2 failed;
  failed.setCode(-1, "x", "x", 1);
  EXPECT_FALSE(u.isEqualTo(u, failed));  // nothing is compared after an error
}

// The constructor keeps the caller's error and stores no values. Both translators then print a
// placeholder instead of an empty text.
TEST(IntrinsicTypeReportable, ConstructedAfterAnErrorHoldsNothing) {
  tStatus2 status;
  status.setCode(-200000, "before", "before.cpp", 1);
  tR<uint32_t> r(7, status);
  EXPECT_TRUE(r.getValues().empty());
  EXPECT_EQ(status.getCode(), -200000);
  EXPECT_EQ(translated(r), "<{(none)");
  tDefaultReportableTranslator plain;
  tStatus2 fresh;
  EXPECT_EQ(translated(r, plain, fresh), "(empty)");
}

TEST(IntrinsicTypeReportable, SeveralStringsWithSeparators) {
  tStatus2 status;
  tVector<tWideString> names{u"ai0", u"ai1", u"AI2"};
  tR<tWideString> r(names, status);
  ASSERT_EQ(status.getCode(), 0);
  // The test translator separates values with a bar, the default one with a comma and a space.
  EXPECT_EQ(translated(r), "<{s:ai0|s:ai1|s:AI2");
  int32_t code = 0;
  tOwned copy(r.clone(code));
  ASSERT_NE(copy, nullptr);
  const auto& values = nQZORB100::orbCast<tR<tWideString>>(copy.get())->getValues();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[2], u"AI2");
  EXPECT_TRUE(asReportable(copy).isEqualTo(r, status));
  tDefaultReportableTranslator plain;
  EXPECT_EQ(translated(r, plain, status), "ai0, ai1, AI2");
}

TEST(IntrinsicTypeReportable, I64WithoutTheWideInterfacePrintsTheLow32Bits) {
  tStatus2 status;
  // The value is 4294967303. Its low 32 bits are 7, which is all a translator without the 64-bit
  // call receives.
  tR<int64_t> r((int64_t(1) << 32) + 7, status);
  EXPECT_EQ(translated(r, false), "<{i:7");
  EXPECT_EQ(translated(r, true), "<{I:4294967303");
  tR<int64_t> negative(-2, status);
  // -2 fits in 32 bits, so the narrow path keeps both value and sign.
  EXPECT_EQ(translated(negative, false), "<{i:-2");
  tDefaultReportableTranslator plain;
  EXPECT_EQ(translated(r, plain, status), "4294967303");
  EXPECT_EQ(status.getCode(), 0);
}

TEST(IntrinsicTypeReportable, TranslateDoesNothingAfterAnError) {
  tStatus2 status;
  tR<uint32_t> r(1, status);
  // The error is set after construction; otherwise r would be empty and the test would not show
  // that translate itself stops.
  status.setCode(-1, "x", "x", 1);
  tShowingTranslator translator;
  EXPECT_EQ(translated(r, translator, status), "");
}

// Every allocation a reportable makes, failed in turn: the status takes
// kErrorOutOfMemory from this library's source, and nothing is left behind.
TEST(IntrinsicTypeReportable, AllocationFailures) {
  const long live = qzpalTesting::liveBlockCount();
  {
    tStatus2 status;
    // Arms the next allocation to fail, which is the one for the stored value.
    qzpalTesting::failAllocation(1);
    tR<uint32_t> r(7, status);
    EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
    EXPECT_STREQ(status.getComponent(), "qzoxkai_nr_mbcs");
    EXPECT_STREQ(status.getFile(), "tIntrinsicTypeReportable");
    EXPECT_TRUE(r.getValues().empty());
  }
  {
    tStatus2 status;
    tVector<tWideString> names{u"a", u"b"};
    // Armed after names is built, so the failure hits the reportable's copy and not the test's own
    // vector.
    qzpalTesting::failAllocation(1);
    tR<tWideString> r(names, status);
    EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
  }
  tStatus2 status;
  tR<tWideString> r(u"name", status);
  for (long n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    int32_t code = 0;
    qzpalTesting::failAllocation(n);  // 1: the object, 2: its values
    EXPECT_EQ(r.clone(code), nullptr);
    EXPECT_EQ(code, kErrorOutOfMemory);
  }
  // Disarms the failure, so the null below can only come from the error already in failed.
  qzpalTesting::failAllocation(0);
  int32_t failed = -1;
  EXPECT_EQ(r.clone(failed), nullptr);
  EXPECT_EQ(failed, -1);
  // The single extra block belongs to r, which is still alive; the failed clones must have given
  // back what they obtained.
  EXPECT_EQ(qzpalTesting::liveBlockCount(), live + 1);  // r's own values
}

TEST(EnumPropertyReportable, TranslatesAndCompares) {
  tStatus2 status;
  tEnumPropertyReportable one(0x1225, 5, status), list(0x1225, tVector<int32_t>{1, 2}, status),
      otherAttribute(0x1226, 5, status);
  tPropertyIDReportable property(0x1225, status);
  EXPECT_EQ(translated(one), "<{e:5");
  EXPECT_EQ(translated(list), "<{e:1|e:2");
  EXPECT_EQ(translated(property), "<{p:0x1225");
  // The value 5 is the same, so the attribute ID takes part in the comparison. The texts above do
  // not show the ID.
  EXPECT_FALSE(one.isEqualTo(otherAttribute, status));
  int32_t code = 0;
  tOwned copy(list.clone(code));
  ASSERT_NE(copy, nullptr);
  // Equality here also proves that the clone kept the attribute ID.
  EXPECT_TRUE(asReportable(copy).isEqualTo(list, status));
  EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
