// The attribute kinds the protocol serves, each with three values that
// differ (the default d, a and b) and a value equal to a by the kind's rule
// but not identical to it (letter case for text), and the member functions
// that the accessors and workers call to set and reset it with commit.
#pragma once

#include <gtest/gtest.h>

#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzpal/tVector.h>
#include <qzvyxfu_testing.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"

namespace attributesTesting {

using namespace nQZOXKAI100;
using nQZMEL200::tAttributeBase;

// The attribute identifier a status's description names under key 43.
inline uint32_t reportedAttribute(const tStatus2& status) {
  // Each link may be missing: a status without a description, a description without the item, or
  // an item of another class. Each case gives 0, so a test that expects a real identifier such as
  // 0x1344 fails on the comparison instead of dereferencing null.
  auto* description = status.getDescription();
  const auto* item = description ? description->findReportItem(nQZMDBG100::kReportKeyPropertyID) : nullptr;
  auto* property = item ? nQZORB100::orbCast<nQZMDBG100::tPropertyIDReportable>(item->reportable) : nullptr;
  return property ? property->getPropertyID() : 0;
}

// These helpers let a list stand as one macro argument below. The preprocessor would split
// tI32Vector{1, 2} at its comma, since braces do not group arguments, while the parentheses of
// i32s({1, 2}) keep it whole.
inline tI32Vector i32s(std::initializer_list<int32_t> v) { return tI32Vector(v); }
inline tF64Vector f64s(std::initializer_list<double> v) { return tF64Vector(v); }
// Each literal is converted to tAttributeWString one by one, because the list holds plain char16_t
// pointers. An empty list gives an empty vector.
inline tWStringVector texts(std::initializer_list<const char16_t*> v) {
  tWStringVector out;
  for (const char16_t* t : v) out.push_back(tAttributeWString(t));
  return out;
}

// Exact equality, for checking what a field holds (the protocol's own rule
// ignores letter case).
template <class T>
bool same(const T& x, const T& y) {
  // x != x holds only for NaN, so two NaN doubles count as the same field content although ==
  // denies it. This covers a bare double; a vector of doubles goes through its own ==.
  if constexpr (std::is_same_v<T, double>)
    return x == y || (x != x && y != y);
  else
    return x == y;
}

// setMember and resetMember are expressions, not names: they are pasted into set and reset and
// refer to the parameters x, v and s, so renaming those parameters breaks the rows below. The
// values are functions, so text and vectors are built anew on each call and a test cannot alter
// them for another. The returned literal is converted to T, which is why a row may give u"" or 0u.
// kObservable lets one test body choose between plain and observable expectations.
#define QZ_KIND(Name, Class, setMember, resetMember, dv, av, bv, equalToA)            \
  struct Name {                                                                       \
    using A = Class;                                                                  \
    using T = A::value_type;                                                          \
    static constexpr bool kObservable = nQZMSAI100::kIsObservableAttribute<A>;        \
    static T d() { return dv; }                                                       \
    static T a() { return av; }                                                       \
    static T b() { return bv; }                                                       \
    static T aEqual() { return equalToA; }                                            \
    static uint32_t set(A& x, const T& v, tStatus2& s) { return setMember; }          \
    static uint32_t reset(A& x, tStatus2& s) { return resetMember; }                  \
  };

// The values are chosen to expose wrong handling. 2^40 has 32 zero low bits, so a 64-bit value cut
// to 32 bits would become 0 and no longer match a. {1, 2} is a prefix of {1, 2, 3}, so a
// comparison that ignores length would call them equal. For text, a and its equal differ under
// same() but not under the protocol's rule, which shows whether a set overwrote the stored
// spelling. The U64 and F64 setters take the new state as an argument, here 1; the other setters
// take none.
QZ_KIND(U32Kind, tU32Attribute, setAttributeU32Committed(x, v, s), resetAttributeCommitted(x, s), 0u, 5u, 6u, 5u)
QZ_KIND(I32Kind, tI32Attribute, setAttributeU32Committed(x, v, s), resetAttributeCommitted(x, s), 10178, -5, 7,
        -5)
QZ_KIND(U64Kind, tU64Attribute, setAttributeU64Committed(x, 1, v, s), resetAttributeCommitted(x, s), 1000u,
        uint64_t(1) << 40, 3u, uint64_t(1) << 40)
QZ_KIND(I64Kind, tI64Attribute, setAttributeI64Committed(x, v, s), resetAttributeCommitted(x, s), 0,
        -(int64_t(1) << 40), 9, -(int64_t(1) << 40))
QZ_KIND(F64Kind, tF64Attribute, setAttributeF64Committed(x, 1, v, s), resetAttributeCommitted(x, s), 1000.0, 1.5,
        2.5, 1.5)
QZ_KIND(StringKind, tStringAttribute, setStringAttribute(x, v, s), resetAttributeCommitted(x, s), u"",
        u"Dev1/PFI0", u"Dev1/PFI1", u"dev1/pfi0")
QZ_KIND(ChannelNameKind, tChannelNameStringAttribute, setChannelNameStringAttribute(x, v, s),
        resetAttributeCommitted(x, s), u"", u"Dev1/ai0", u"Dev1/ai1", u"DEV1/AI0")
QZ_KIND(ScaleNameKind, tScaleNameStringAttribute, setScaleNameStringAttribute(x, v, s),
        resetAttributeCommitted(x, s), u"", u"Scale", u"Other", u"sCALE")
QZ_KIND(I32VectorKind, tI32VectorAttribute, setVectorAttribute(x, v, s), resetAttributeCommitted(x, s), i32s({}),
        i32s({1, 2}), i32s({1, 2, 3}), i32s({1, 2}))
QZ_KIND(F64VectorKind, tF64VectorAttribute, setVectorAttribute2(x, v, s), resetAttributeCommitted(x, s),
        f64s({}), f64s({0.5, 1.0}), f64s({0.5}), f64s({0.5, 1.0}))
QZ_KIND(StringVectorKind, tStringVectorAttribute, setVectorAttributeWithCommit(x, v, s),
        resetAttributeCommitted(x, s), texts({}), texts({u"ai0", u"ai1"}), texts({u"ai0"}),
        texts({u"AI0", u"Ai1"}))
QZ_KIND(ObservableI32Kind, tObservableI32Attribute, setObservableAttributeU32Committed(x, v, s),
        resetObservableAttribute32(x, s), 10123, 10178, 12522, 10178)
QZ_KIND(ObservableF64Kind, tObservableF64Attribute, setObservableAttributeF64Committed(x, v, s),
        resetObservableAttributeF64(x, s), 0.0, -0.25, 4.0, -0.25)
QZ_KIND(ObservableStringKind, tObservableStringAttribute, setStringAttributeCommitted(x, v, s),
        resetStringAttributeCommitted(x, s), u"", u"/Dev1/PFI3", u"/Dev1/PFI4", u"/dev1/pfi3")
QZ_KIND(ObservableChannelNameKind, tObservableChannelNameStringAttribute,
        setObservableStringAttributeCommitted(x, v, s), resetObservableStringAttribute(x, s), u"",
        u"Dev1/ctr0", u"Dev1/ctr1", u"Dev1/CTR0")
#undef QZ_KIND

using AllKinds = ::testing::Types<U32Kind, I32Kind, U64Kind, I64Kind, F64Kind, StringKind, ChannelNameKind,
                                  ScaleNameKind, I32VectorKind, F64VectorKind, StringVectorKind, ObservableI32Kind,
                                  ObservableF64Kind, ObservableStringKind, ObservableChannelNameKind>;
using GrowableKinds = ::testing::Types<StringKind, ChannelNameKind, ScaleNameKind, I32VectorKind, F64VectorKind,
                                       StringVectorKind, ObservableStringKind, ObservableChannelNameKind>;
using ObservableKinds =
    ::testing::Types<ObservableI32Kind, ObservableF64Kind, ObservableStringKind, ObservableChannelNameKind>;

}  // namespace attributesTesting
