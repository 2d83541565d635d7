// The attribute protocol over every kind of attribute the framework makes:
// the no-change test, refusal, coercion, immediate commit with rollback, the
// observers, reset, and the casts.
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include <qzpalu_testing.h>

#include "attributeKinds.h"

namespace attributesTesting {
namespace {

using qzvyxTesting::tScriptedCoercer;
using qzvyxTesting::tScriptedObserver;
using qzvyxTesting::tScriptedOwner;

constexpr tAttributeID kId = 0x1344;
// Each party that can fail has its own code, so a test can tell whose error reached the status.
// They are negative because that marks an error; a positive code is a warning.
constexpr int32_t kCommitError = -200300;
constexpr int32_t kCoercerError = -200301;
constexpr int32_t kObserverError = -200302;

// The fixture is a template, so its members are dependent names and the test bodies have to reach
// them through this->.
template <class K>
class AttributeProtocol : public ::testing::Test {
 protected:
  using A = typename K::A;
  using T = typename K::T;

  // An attribute at K::d() in state 0, owned by `owner`, with the coercer
  // (passing everything on) and, for observables, the observer.
  std::unique_ptr<A> make(bool commitsAtOnce = false) {
    // The braces hold the identifier, the owner, whether the attribute commits at once and whether
    // it is retrieved on read, which stays off here so that reads do not call the owner.
    auto attribute = qzvyxTesting::makeTestAttribute<A>({kId, &owner, commitsAtOnce, false}, K::d());
    EXPECT_NE(attribute, nullptr);
    attribute->coercer = &coercer;
    // The coercer is its own context, which lets a test check that the protocol passes the context
    // through unchanged.
    attribute->coercerContext = &coercer;
    // The branch is discarded for plain kinds, whose observer therefore counts no calls.
    if constexpr (K::kObservable) attribute->observer = &observer;
    return attribute;
  }
  // The fields a test compares before and after.
  struct tFields {
    // Holds copies, not references, so a snapshot taken before a set keeps the old values.
    uint32_t flag, state;
    T desired, coerced;
  };
  static tFields fields(const A& x) { return {x.flag, x.state, x.desiredValue, x.coercedValue}; }
  static void expectFields(const A& x, const tFields& f) {
    EXPECT_EQ(x.flag, f.flag);
    EXPECT_EQ(x.state, f.state);
    EXPECT_TRUE(same(x.desiredValue, f.desired));
    EXPECT_TRUE(same(x.coercedValue, f.coerced));
  }
  // Writes the fields past the protocol, so no counter of the owner, coercer or observer moves.
  // The flag defaults to 1 because a set or reset that stores something clears it to 0, which
  // makes the write visible.
  static void put(A& x, uint32_t state, const T& desired, const T& coerced, uint32_t flag = 1) {
    x.state = state;
    x.desiredValue = desired;
    x.coercedValue = coerced;
    x.flag = flag;
  }

  // The attributes made by tests point to these objects. They are locals of the test body, so they
  // are gone before the fixture's members are destroyed.
  tScriptedOwner owner;
  tScriptedCoercer<T> coercer;
  tScriptedObserver observer;
  tStatus2 status;
};
TYPED_TEST_SUITE(AttributeProtocol, AllKinds);

TYPED_TEST(AttributeProtocol, AValueEqualToTheDesiredOneInState1IsNoChange) {
  using K = TypeParam;
  auto x = this->make();
  // Flag 7 and a coerced value unlike the desired one serve as markers: a set that stored anyway
  // would leave flag 0 and both values equal.
  this->put(*x, 1, K::a(), K::b(), 7);
  EXPECT_EQ(K::set(*x, K::aEqual(), this->status), 0u);
  EXPECT_TRUE(this->status.isOK());
  this->expectFields(*x, {7, 1, K::a(), K::b()});  // the desired text keeps its own letter case
  EXPECT_EQ(this->coercer.calls, 0);
  if constexpr (K::kObservable) {
    EXPECT_EQ(this->observer.calls, 1);  // told all the same
  }
}

TYPED_TEST(AttributeProtocol, AnEqualValueIsCommittedAgainWhenTheAttributeCommitsAtOnce) {
  using K = TypeParam;
  auto x = this->make(true);
  this->put(*x, 1, K::a(), K::a());
  // A set that commits nothing gives 0 or 1, so 7 can only be the owner's commit result passed
  // through.
  this->owner.commitResult = 7;
  EXPECT_EQ(K::set(*x, K::aEqual(), this->status), 7u);
  EXPECT_EQ(this->owner.commits, 1);
  // The value is not stored anew, so there is nothing to coerce; just the commit is repeated.
  EXPECT_EQ(this->coercer.calls, 0);
}

TYPED_TEST(AttributeProtocol, AnEqualValueInAnotherStateIsStored) {
  using K = TypeParam;
  // The value equals the one already held, so the state alone makes this a change. From 0 or from
  // 2 the set ends in state 1 with flag 0 and result 1.
  for (uint32_t state : {0u, 2u}) {
    auto x = this->make();
    this->put(*x, state, K::d(), K::d());
    EXPECT_EQ(K::set(*x, K::d(), this->status), 1u) << state;
    this->expectFields(*x, {0, 1, K::d(), K::d()});
    EXPECT_EQ(this->coercer.calls, 1);
    // The coercer belongs to the fixture and is shared by both passes, so its count has to start
    // again.
    this->coercer.calls = 0;
  }
}

TYPED_TEST(AttributeProtocol, ARefusingOwnerStopsAChangeThatWaitsForItsCommit) {
  using K = TypeParam;
  auto x = this->make();
  this->owner.refuses = 1;
  // Taken after the owner is told to refuse and before the set, so it shows the attribute exactly
  // as the set finds it.
  const auto before = this->fields(*x);
  EXPECT_EQ(K::set(*x, K::a(), this->status), 0u);
  EXPECT_EQ(this->status.getCode(), kErrorAttributeChangeRefused);
  EXPECT_EQ(reportedAttribute(this->status), kId);
  this->expectFields(*x, before);
  // The refusal comes first: neither the coercer nor, for observables, the observer hears of a
  // change that will not happen.
  EXPECT_EQ(this->coercer.calls, 0);
  if constexpr (K::kObservable) {
    EXPECT_EQ(this->observer.calls, 0);
  }
}

TYPED_TEST(AttributeProtocol, ARefusingOwnerLetsAChangeThatCommitsAtOnceThrough) {
  using K = TypeParam;
  auto x = this->make(true);
  // With an immediate commit the owner judges the value in the commit itself, so its general
  // refusal is not applied and the set goes on to store and commit.
  this->owner.refuses = 1;
  EXPECT_EQ(K::set(*x, K::a(), this->status), 1u);
  EXPECT_TRUE(this->status.isOK());
  EXPECT_EQ(this->owner.commits, 1);
  EXPECT_TRUE(same(x->desiredValue, K::a()));
}

TYPED_TEST(AttributeProtocol, ACoercerThatRewritesGivesReadersItsValue) {
  using K = TypeParam;
  auto x = this->make();
  this->coercer.rewriteTo = K::b();
  EXPECT_EQ(K::set(*x, K::a(), this->status), 1u);
  // The desired value keeps what the caller asked for, a, while the coerced value takes the
  // rewritten b. Readers get the coerced one.
  this->expectFields(*x, {0, 1, K::a(), K::b()});
  EXPECT_TRUE(same(readAttributeValue(*x, this->status), K::b()));
  EXPECT_EQ(this->coercer.lastIdentifier, kId);
  EXPECT_EQ(this->coercer.lastContext, &this->coercer);
}

TYPED_TEST(AttributeProtocol, ACoercerThatFailsLeavesTheAttributeAlone) {
  using K = TypeParam;
  for (bool commitsAtOnce : {false, true}) {
    auto x = this->make(commitsAtOnce);
    this->put(*x, 1, K::a(), K::a());
    this->coercer.failCode = kCoercerError;
    // Local to each pass on purpose. The fixture's status would keep the error of the first pass,
    // and the second set would then do nothing and prove nothing.
    tStatus2 status;
    EXPECT_EQ(K::set(*x, K::b(), status), 0u);
    EXPECT_EQ(status.getCode(), kCoercerError);
    // The coercer runs before any field is written, or its failure is undone in full; either way
    // flag, state and both values are as they were.
    this->expectFields(*x, {1, 1, K::a(), K::a()});
  }
}

TYPED_TEST(AttributeProtocol, AFailedImmediateCommitRollsBackEveryFieldOfAPlainAttribute) {
  using K = TypeParam;
  auto x = this->make(true);
  // All four fields differ from what the set writes: {1, 2, a, d} before against {0, 1, b, b}
  // after. A field left out of the rollback would therefore show.
  this->put(*x, 2, K::a(), K::d(), 1);
  // The commit changes the attribute before it fails.
  this->owner.onCommit = [](tAttributeBase& base) {
    auto& typed = static_cast<typename K::A&>(base);
    typed.coercedValue = K::a();
    typed.flag = 9;
  };
  this->owner.commitCode = kCommitError;
  EXPECT_EQ(K::set(*x, K::b(), this->status), 0u);
  EXPECT_EQ(this->status.getCode(), kCommitError);
  // The set writes {0, 1, b, b} and the commit turns that into {9, 1, b, a} before failing. A
  // plain attribute returns to {1, 2, a, d}, which also undoes the commit's own edits. An
  // observable keeps {9, 1, b, a}, though its set gives 0 as well.
  if constexpr (K::kObservable) {
    this->expectFields(*x, {9, 1, K::b(), K::a()});  // its observer took the change, which stays
  } else {
    this->expectFields(*x, {1, 2, K::a(), K::d()});
  }
}

TYPED_TEST(AttributeProtocol, ACommitThatChangesTheValueKeepsItsChangeAndGivesItsResult) {
  using K = TypeParam;
  auto x = this->make(true);
  // The commit runs after the coerced value is stored, so it may replace it. The set of a writes
  // {0, 1, a, a}, and the commit leaves {0, 1, a, d}.
  this->owner.onCommit = [](tAttributeBase& base) { static_cast<typename K::A&>(base).coercedValue = K::d(); };
  this->owner.commitResult = 3;
  EXPECT_EQ(K::set(*x, K::a(), this->status), 3u);
  this->expectFields(*x, {0, 1, K::a(), K::d()});
}

TYPED_TEST(AttributeProtocol, ResetReturnsToTheDefaultWithoutRefusalOrCoercer) {
  using K = TypeParam;
  auto x = this->make();
  this->put(*x, 1, K::a(), K::b());
  // Unlike a set, a reset does not ask the owner for permission, so it succeeds even here and
  // returns to state 0 with the default in both values.
  this->owner.refuses = 1;
  EXPECT_EQ(K::reset(*x, this->status), 1u);
  EXPECT_TRUE(this->status.isOK());
  this->expectFields(*x, {0, 0, K::d(), K::d()});
  EXPECT_EQ(this->coercer.calls, 0);
  EXPECT_EQ(this->owner.commits, 0);
}

TYPED_TEST(AttributeProtocol, ResetOfAnAttributeThatCommitsAtOnceGivesTheCommitsResult) {
  using K = TypeParam;
  auto x = this->make(true);
  this->put(*x, 1, K::a(), K::b());
  // The reset itself does change the attribute, which would give 1. The 0 shows that the commit's
  // result replaces that.
  this->owner.commitResult = 0;
  EXPECT_EQ(K::reset(*x, this->status), 0u);
  EXPECT_EQ(this->owner.commits, 1);
  this->expectFields(*x, {0, 0, K::d(), K::d()});
}

TYPED_TEST(AttributeProtocol, AFailedCommitAfterAResetIsNotRolledBack) {
  using K = TypeParam;
  auto x = this->make(true);
  this->put(*x, 1, K::a(), K::b());
  this->owner.commitCode = kCommitError;
  K::reset(*x, this->status);
  EXPECT_EQ(this->status.getCode(), kCommitError);
  // Differs from a failed set of a plain attribute: the values stay at the default for each kind,
  // and the error is left in the status.
  this->expectFields(*x, {0, 0, K::d(), K::d()});
}

TYPED_TEST(AttributeProtocol, AStatusHoldingAnErrorMakesEveryOperationANoOp) {
  using K = TypeParam;
  auto x = this->make(true);
  this->put(*x, 1, K::a(), K::b());
  // The attribute commits at once and holds a value other than the default, so each call below
  // would have something to do if the status were clear.
  this->status.setCode(-1, "test", "test", 1);
  EXPECT_EQ(K::set(*x, K::d(), this->status), 0u);
  EXPECT_EQ(K::reset(*x, this->status), 0u);
  EXPECT_EQ(setAttributeValue(*x, 1, K::d(), this->status), 0u);
  EXPECT_EQ(resetAttributeValue(*x, this->status), 0u);
  this->expectFields(*x, {1, 1, K::a(), K::b()});
  // The counters only count up from 0, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(this->owner.refusalChecks + this->owner.commits + this->coercer.calls + this->observer.calls, 0);
  EXPECT_EQ(this->status.getCode(), -1);
}

// Observable attributes.

template <class K>
class ObservableProtocol : public AttributeProtocol<K> {};
// A suite of its own, so that its tests run on observables alone and may use the observer member
// without a compile-time branch.
TYPED_TEST_SUITE(ObservableProtocol, ObservableKinds);

TYPED_TEST(ObservableProtocol, TheObserverSeesTheAttributeAsItWasAndAsItIs) {
  using K = TypeParam;
  auto x = this->make(true);
  this->put(*x, 1, K::a(), K::a(), 1);
  bool checked = false;
  this->observer.onChange = [&](const iAttribute& previous, iAttribute& current) {
    auto* before = nQZORB100::orbCast<typename K::A>(&previous);
    // A failing assertion leaves just the lambda, not the test. The checked flag then stays false,
    // which makes the test fail below; it also catches an observer that is not called at all.
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(&current, x.get());
    EXPECT_EQ(before->identifier, kId);
    EXPECT_EQ(before->owner, &this->owner);
    EXPECT_EQ(before->committalStrategy, x->committalStrategy);
    EXPECT_EQ(before->state, 1u);
    EXPECT_EQ(before->flag, 1u);
    EXPECT_TRUE(same(before->desiredValue, K::a()));
    EXPECT_TRUE(same(before->defaultValue, K::d()));
    EXPECT_EQ(before->coercer, nullptr);  // never copied
    EXPECT_EQ(this->owner.commits, 0);  // told before the commit
    // By now the attribute itself already holds the new value, while the previous-value object
    // still shows a with state 1 and flag 1.
    EXPECT_TRUE(same(x->desiredValue, K::b()));
    checked = true;
  };
  EXPECT_EQ(K::set(*x, K::b(), this->status), 1u);
  EXPECT_TRUE(checked);
  EXPECT_EQ(this->owner.commits, 1);
}

TYPED_TEST(ObservableProtocol, AFailingObserverUndoesASetOrAResetAndNothingIsCommitted) {
  using K = TypeParam;
  for (bool reset : {false, true}) {
    auto x = this->make(true);
    // Desired a and coerced b differ, so a rollback that copied one value into both fields would
    // be noticed.
    this->put(*x, 1, K::a(), K::b(), 1);
    this->observer.failCode = kObserverError;
    tStatus2 status;
    EXPECT_EQ(reset ? K::reset(*x, status) : K::set(*x, K::d(), status), 0u);
    EXPECT_EQ(status.getCode(), kObserverError);
    this->expectFields(*x, {1, 1, K::a(), K::b()});
    // The previous-value object carries no coercer, so an undo that copied it back whole would cut
    // the attribute off from its coercer. The links must survive while flag, state and values are
    // restored.
    EXPECT_EQ(x->observer, &this->observer);
    EXPECT_EQ(x->coercer, &this->coercer);
    // The owner is shared by both passes, so this also shows that the set of the first pass
    // committed nothing.
    EXPECT_EQ(this->owner.commits, 0);
  }
}

// Strings and vectors whose copies cannot be allocated.

// The lines of the attribute protocol at which a plain kind's copy that
// cannot be made is raised (an observable's set also makes the previous-value
// object, whose failure has no line of its own).
template <class K>
std::vector<uint32_t> copyLines() {
  // The numbers are compared with what the status reports for the protocol's source, so they have
  // to be brought up to date when edits there move these copies.
  if constexpr (std::is_same_v<K, StringKind>) return {445};
  if constexpr (std::is_same_v<K, ChannelNameKind>) return {454};
  if constexpr (std::is_same_v<K, ScaleNameKind>) return {463};
  if constexpr (std::is_same_v<K, I32VectorKind>) return {471};
  if constexpr (std::is_same_v<K, F64VectorKind>) return {503};
  // Two places are accepted for text vectors, as their copy can fail at either.
  if constexpr (std::is_same_v<K, StringVectorKind>) return {513, 515};
  // Reached by kinds matching none of the above; the empty list tells the caller to skip the
  // check.
  return {};
}

template <class K>
class GrowableProtocol : public AttributeProtocol<K> {
 protected:
  // The armed failure is not part of the fixture and would outlive it. Disarming here keeps it
  // from hitting a later test if the body ends early.
  void TearDown() override { qzpalTesting::failAllocation(0); }
};
TYPED_TEST_SUITE(GrowableProtocol, GrowableKinds);

TYPED_TEST(GrowableProtocol, ACopyThatCannotBeAllocatedLeavesTheAttributeAsItWas) {
  using K = TypeParam;
  int failures = 0;
  for (bool commitsAtOnce : {false, true}) {
    // Failing the first, second and third allocation in turn stops the set at different stages,
    // and each stage has to leave the attribute untouched.
    for (long n = 1; n <= 3; ++n) {  // each of the first copies of a set
      auto x = this->make(commitsAtOnce);
      this->put(*x, 2, K::a(), K::a(), 1);
      tStatus2 status;
      // Built before the failure is armed, so that its own allocations are neither counted nor
      // made to fail.
      const auto value = K::b();
      qzpalTesting::failAllocation(n);
      uint32_t result = K::set(*x, value, status);
      // Disarmed straight after the set, before the checks below, which may allocate themselves.
      qzpalTesting::failAllocation(0);
      // The set needed fewer than n allocations and went through, so there is no failure to
      // examine.
      if (status.isOK()) continue;  // fewer allocations than n
      ++failures;
      EXPECT_EQ(result, 0u);
      EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
      EXPECT_STREQ(status.getFile(), kAttributeSource);
      if (const std::vector<uint32_t> lines = copyLines<K>(); !lines.empty()) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), status.getLine()), lines.end()) << status.getLine();
      }
      this->expectFields(*x, {1, 2, K::a(), K::a()});
    }
  }
  // Two modes with three positions give at most 6 failures. Asking for 5 allows one set to finish
  // early and keeps the test from passing when hardly any failure took place.
  EXPECT_GE(failures, 5);
}

// Values equal or not by their kind's rule, and states: the result of a set
// on an attribute that desires `desired` in state `state`.

template <class A>
uint32_t setAfter(const typename A::value_type& desired, const typename A::value_type& value, uint32_t state = 1,
                  uint32_t newState = 1) {
  // Made without owner, coercer or immediate commit, so the result depends on value and state
  // alone.
  auto x = qzvyxTesting::makeTestAttribute<A>({});
  x->desiredValue = desired;
  x->state = state;
  tStatus2 status;
  uint32_t result = setAttributeValue(*x, newState, value, status);
  EXPECT_TRUE(status.isOK());
  // A result of 0 must leave the state as it was, and 1 must bring the requested one. Each row of
  // the table below is checked for this as well.
  EXPECT_EQ(x->state, result ? newState : state);
  return result;
}

TEST(AttributeProtocolValues, EqualityFollowsTheKind) {
  struct tCase {
    const char* name;
    uint32_t (*run)();
    uint32_t expected;
  };
  // Lambdas without captures convert to plain function pointers, so rows for different attribute
  // classes fit one table. A set is no change only when both the value and the requested state
  // match: 1.0 after 1.0 gives 0 for state 2 after 2, but 1 for state 2 after 1. NaN is unequal to
  // itself and is stored again, also inside a vector, while -0 equals +0. Case folding turns the
  // sharp s into ss, so texts of 7 and 6 characters can be equal, and comparing lengths first
  // would be wrong.
  const tCase cases[] = {
      {"NaN after NaN", [] { return setAfter<tF64Attribute>(std::nan(""), std::nan("")); }, 1},
      {"-0 after +0", [] { return setAfter<tF64Attribute>(0.0, -0.0); }, 0},
      {"f64 equal in state 1, asked for state 2", [] { return setAfter<tF64Attribute>(1.0, 1.0, 1, 2); }, 1},
      {"f64 equal in state 2, asked for state 2", [] { return setAfter<tF64Attribute>(1.0, 1.0, 2, 2); }, 0},
      {"u64 equal in state 2, asked for state 1", [] { return setAfter<tU64Attribute>(7, 7, 2, 1); }, 1},
      {"u64 above 2^32", [] { return setAfter<tU64Attribute>(uint64_t(1) << 33, 1); }, 1},
      {"letter case only", [] { return setAfter<tStringAttribute>(u"PFI0", u"pfi0"); }, 0},
      {"full case folding", [] { return setAfter<tStringAttribute>(u"STRASSE", u"stra\u00DFe"); }, 0},
      {"a trailing blank", [] { return setAfter<tStringAttribute>(u"ai0", u"ai0 "); }, 1},
      {"empty text after empty", [] { return setAfter<tStringAttribute>(u"", u""); }, 0},
      {"empty i32 vectors", [] { return setAfter<tI32VectorAttribute>(i32s({}), i32s({})); }, 0},
      {"empty f64 vectors", [] { return setAfter<tF64VectorAttribute>(f64s({}), f64s({})); }, 0},
      {"empty text vectors", [] { return setAfter<tStringVectorAttribute>(texts({}), texts({})); }, 0},
      {"an f64 element NaN",
       [] { return setAfter<tF64VectorAttribute>(f64s({1, std::nan("")}), f64s({1, std::nan("")})); }, 1},
      {"vectors of equal prefix", [] { return setAfter<tI32VectorAttribute>(i32s({1, 2}), i32s({1, 2, 3})); }, 1},
      {"text elements by letter case",
       [] { return setAfter<tStringVectorAttribute>(texts({u"a", u"B"}), texts({u"A", u"b"})); }, 0},
      {"text elements in another order",
       [] { return setAfter<tStringVectorAttribute>(texts({u"a", u"b"}), texts({u"b", u"a"})); }, 1},
  };
  for (const tCase& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(AttributeProtocolValues, TheWaveformStateIsStoredByTheU64AndF64Forms) {
  auto rate = qzvyxTesting::makeTestAttribute<tF64Attribute>({}, 1000.0);
  auto samples = qzvyxTesting::makeTestAttribute<tU64Attribute>({}, 1000);
  tStatus2 status;
  // The value is already 1000, so the move from state 0 to 2 is what makes each of these sets a
  // change.
  EXPECT_EQ(setAttributeValueF64(*rate, 2, 1000.0, status), 1u);
  EXPECT_EQ(setAttributeValue(*samples, 2, uint64_t(1000), status), 1u);
  EXPECT_EQ(rate->state, 2u);
  EXPECT_EQ(samples->state, 2u);
}

// Casts by class identity.

TEST(AttributeProtocolCasts, ANullOrForeignAttributeGivesABareWrongClassCode) {
  auto u64 = qzvyxTesting::makeTestAttribute<tU64Attribute>({});
  auto observable = qzvyxTesting::makeTestAttribute<tObservableF64Attribute>({});
  auto channelName = qzvyxTesting::makeTestAttribute<tChannelNameStringAttribute>({});
  // The casts return different pointer types, so each lambda reduces its result to a bool to share
  // one signature.
  struct tCase {
    const char* name;
    bool (*cast)(iAttribute*, tStatus2&);
    iAttribute* attribute;
  };
  const tCase cases[] = {
      {"null", [](iAttribute* a, tStatus2& s) { return castToAttributeF64(a, s) != nullptr; }, nullptr},
      {"u64 as u32", [](iAttribute* a, tStatus2& s) { return castToAttribute<tU32Attribute>(a, s) != nullptr; },
       u64.get()},
      {"observable as plain", [](iAttribute* a, tStatus2& s) { return castToAttributeF64(a, s) != nullptr; },
       observable.get()},
      {"channel name as text",
       [](iAttribute* a, tStatus2& s) { return castToAttribute<tStringAttribute>(a, s) != nullptr; },
       channelName.get()},
  };
  for (const tCase& c : cases) {
    tStatus2 status;
    // The code, component, file and line are all filled in, so anything left over from the warning
    // would show in the checks below.
    status.setCode(5, "warning", "held", 9);  // a warning is replaced
    EXPECT_FALSE(c.cast(c.attribute, status)) << c.name;
    EXPECT_EQ(status.getCode(), kErrorWrongClass) << c.name;
    // A wrong class sets just the code: no source position and no description, unlike the errors
    // elsewhere in the protocol that name an attribute or a line.
    EXPECT_STREQ(status.getComponent(), "") << c.name;
    EXPECT_STREQ(status.getFile(), "") << c.name;
    EXPECT_EQ(status.getLine(), 0u) << c.name;
    EXPECT_EQ(status.getDescription(), nullptr) << c.name;
  }
}

TEST(AttributeProtocolCasts, EachClassAnswersItsOwnIdentityAndANegativeCodeStays) {
  auto u64 = qzvyxTesting::makeTestAttribute<tU64Attribute>({});
  auto observable = qzvyxTesting::makeTestAttribute<tObservableF64Attribute>({});
  tStatus2 status;
  // Compares addresses: the cast gives back the very object it was handed, not a copy.
  EXPECT_EQ(castToAttributeU64(u64.get(), status), u64.get());
  EXPECT_EQ(castToAttribute<tObservableF64Attribute>(observable.get(), status), observable.get());
  EXPECT_TRUE(status.isOK());
  // This form takes a bare code instead of a status. The class would match, yet a negative code
  // going in makes the cast give null and stays as it is, so the first error in a chain of calls
  // survives.
  int32_t code = -7;
  EXPECT_EQ(castToAttribute<tU64Attribute>(u64.get(), code), nullptr);
  EXPECT_EQ(code, -7);
  code = 0;
  EXPECT_EQ(castToAttribute<tU64Attribute>(nullptr, code), nullptr);
  EXPECT_EQ(code, kErrorWrongClass);
}

TEST(AttributeProtocolCasts, APreviousValueCopyStartsBareInState3) {
  tStatus2 status;
  std::unique_ptr<tStringAttribute> copy(constructAttribute<tStringAttribute>(0x1407, status));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getID(status), 0x1407u);
  // State 3 sets a fresh copy apart from an attribute in use, which the other tests see in states
  // 0, 1 and 2. Owner and commit strategy are null, so the copy on its own cannot trigger a
  // commit.
  EXPECT_EQ(copy->state, 3u);
  EXPECT_EQ(copy->owner, nullptr);
  EXPECT_EQ(copy->committalStrategy, nullptr);
  EXPECT_TRUE(copy->desiredValue.empty());
  // Makes the very first allocation of the construction fail. The status was still clear, so the
  // code checked below comes from this call, which gives null instead of a partly built object.
  qzpalTesting::failAllocation(1);
  std::unique_ptr<tChannelNameStringAttribute> none(constructAttribute<tChannelNameStringAttribute>(0x1407, status));
  qzpalTesting::failAllocation(0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
}

}  // namespace
}  // namespace attributesTesting
