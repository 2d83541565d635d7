// The framework's attributes: made from the catalogue, verified by their
// owners, committed at once through them, read as typed values and carried
// by stored configurations.
#include <qzvyx/attributes/tAttributeOwner.h>
#include <qzvyx/attributes/tValue.h>


#include "attributeKinds.h"
#include "utilities/byteStream.h"

namespace attributesTesting {
namespace {

using nQZMSAI100::tAttributeCatalogueEntry;
using nQZMSAI100::tAttributeOwner;
using nQZMSAI100::tAttributeOwnerKind;
using nQZMSAI100::tAttributeValueType;
using nQZMSAI100::tValue;

// Whether the attribute is of the one class its entry names, and of no other.
bool ofItsClassOnly(const tAttributeCatalogueEntry& entry, iAttribute* attribute) {
  // Counts the casts that succeed. An attribute that answered to two class identities would give 2
  // and be rejected, and with exactly one match, right can only come from that match.
  int classes = 0;
  bool right = false;
// The body is expanded once for each class in the list. A Boolean row is compared as kU32 because
// Booleans are held in the 32-bit unsigned class; without that mapping such rows would fail. The
// state must be 0, that of an attribute no one has set.
#define QZ_CHECK_CLASS(Class, T, S, suffix)                                                    \
  if (auto* typed = nQZORB100::orbCast<nQZMEL200::Class<T, nQZMEL200::S>>(attribute)) {       \
    using A = nQZMEL200::Class<T, nQZMEL200::S>;                                               \
    ++classes;                                                                                 \
    auto type = entry.type == tAttributeValueType::kBool ? tAttributeValueType::kU32 : entry.type; \
    right = nQZMSAI100::kAttributeValueTypeOf<A> == type &&                                    \
            nQZMSAI100::kIsObservableAttribute<A> == entry.observable && typed->state == 0;    \
  }
  QZVYX_ATTRIBUTE_CLASSES(QZ_CHECK_CLASS)
#undef QZ_CHECK_CLASS
  return classes == 1 && right;
}

// Walks the whole catalogue, so a new row is checked here without any change to the test.
TEST(AttributeCatalogue, EveryRowMakesAnAttributeOfItsClassAtAnAllowedDefault) {
  size_t count = 0;
  const tAttributeCatalogueEntry* catalogue = nQZMSAI100::getAttributeCatalogue(count);
  // Without this, an empty catalogue would pass, because the loop would have nothing to check.
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    const tAttributeCatalogueEntry& entry = catalogue[i];
    tStatus2 status;
    std::unique_ptr<iAttribute> attribute(nQZMSAI100::createAttribute(entry.identifier, nullptr, status));
    // Stops the test here, as the lines below dereference the attribute.
    ASSERT_NE(attribute, nullptr) << entry.name;
    EXPECT_EQ(attribute->getID(status), entry.identifier);
    EXPECT_TRUE(ofItsClassOnly(entry, attribute.get())) << entry.name;
    // The row's two flags show up as strategy objects: a strategy is present exactly when its flag
    // is set.
    auto* base = nQZORB100::orbCast<tAttributeBase>(attribute.get());
    EXPECT_EQ(base->committalStrategy != nullptr, entry.commitsAtOnce) << entry.name;
    EXPECT_EQ(base->retrievalStrategy != nullptr, entry.retrievedOnRead) << entry.name;
    // The fresh attribute still holds its default, so this checks the row's default against the
    // row's own allowed values.
    nQZMSAI100::checkAttributeValue(entry, *attribute, status);
    EXPECT_TRUE(status.isOK()) << entry.name;
    // Compares addresses, not contents. If two rows shared an identifier, the lookup could return
    // just one of them and the other row would fail.
    EXPECT_EQ(nQZMSAI100::findAttributeCatalogueEntry(entry.identifier), &entry);
  }
}

TEST(AttributeCatalogue, TimingAndTriggerRowsFollowTheTriggerTimingSet) {
  size_t count = 0;
  const tAttributeCatalogueEntry* catalogue = nQZMSAI100::getAttributeCatalogue(count);
  for (size_t i = 0; i < count; ++i) {
    const tAttributeCatalogueEntry& entry = catalogue[i];
    // Rows of other owners are left out. Within these two, a trigger row must be in the set and a
    // timing row must not, so one comparison covers both directions.
    if (entry.owner == tAttributeOwnerKind::kTiming || entry.owner == tAttributeOwnerKind::kTrigger) {
      EXPECT_EQ(entry.owner == tAttributeOwnerKind::kTrigger, isTriggerTimingAttribute(entry.identifier))
          << entry.name;
    }
  }
}

TEST(AttributeCatalogue, TheSampleClockTimingAttributesHaveTheClassesTheirWritersUse) {
  struct tExpected {
    tAttributeID id;
    tAttributeValueType type;
  };
  // The first element spells out its type so that the list's element type can be deduced; the bare
  // braces after it rely on that.
  for (const tExpected& e : {tExpected{0x1347, tAttributeValueType::kI32}, {0x1344, tAttributeValueType::kF64},
                             {0x1310, tAttributeValueType::kU64}, {0x1300, tAttributeValueType::kI32}}) {
    const tAttributeCatalogueEntry* entry = nQZMSAI100::findAttributeCatalogueEntry(e.id);
    ASSERT_NE(entry, nullptr) << std::hex << e.id;
    EXPECT_EQ(entry->owner, tAttributeOwnerKind::kTiming);
    EXPECT_EQ(entry->type, e.type);
    EXPECT_FALSE(entry->observable);
  }
}

TEST(AttributeCatalogue, AnUnknownIdentifierMakesNoAttribute) {
  tStatus2 status;
  // No attribute exists to ask for its identifier afterwards, so the status description has to
  // carry the one that was requested.
  EXPECT_EQ(nQZMSAI100::createAttribute(0x1351, nullptr, status), nullptr);
  EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
  EXPECT_EQ(reportedAttribute(status), 0x1351u);
}

// A task with its timing object, as the task model holds them.
class AttributeOwners : public ::testing::Test {
 protected:
  // The order matters: the attributes must exist before the verify, which then leaves the tree
  // verified, the starting point the tests below rely on.
  void SetUp() override {
    tStatus2 status;
    timing.createCatalogueAttributes(status);
    reader.createCatalogueAttributes(status);
    ASSERT_TRUE(status.isOK());
    verify();
  }
  // Each call starts with a fresh status, so an error left by an earlier step cannot show up in
  // the result.
  tStatus2 verify() {
    tStatus2 status;
    nQZMSAI100::verifyAttributes(task, status);
    return status;
  }
  // The cast result is dereferenced unchecked. That relies on SetUp having made the timing
  // attributes and on 0x1344 being a plain F64 row.
  tF64Attribute& rate() { return *nQZORB100::orbCast<tF64Attribute>(timing.getAttribute(0x1344)); }

  // The task must stay declared first: the other two owners hold its address, and members are
  // destroyed in reverse order, so it outlives them.
  tAttributeOwner task{tAttributeOwnerKind::kTask};
  tAttributeOwner timing{tAttributeOwnerKind::kTiming, &task};
  tAttributeOwner reader{tAttributeOwnerKind::kReader, &task};
};

TEST_F(AttributeOwners, AChangeInAHeldOwnerIsVerifiedWithTheTask) {
  EXPECT_TRUE(task.attributesVerified());
  EXPECT_NE(timing.getAttribute(0x1344), nullptr);
  EXPECT_EQ(timing.getAttribute(0x2FEA), nullptr);  // the reader's
  tStatus2 status;
  // The set gives 1, so the value is stored even though it is out of range. For an attribute that
  // waits for its commit, the range is checked by the verify.
  ASSERT_EQ(setAttributeF64Committed(rate(), 1, 0.0, status), 1u);  // below the rate's range
  nQZMSAI100::setAttributeStateNotVerified(task, status);
  EXPECT_FALSE(task.attributesVerified());
  status = verify();
  EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
  EXPECT_EQ(reportedAttribute(status), 0x1344u);
  EXPECT_FALSE(task.attributesVerified());
  // The assignment yields the same status, now cleared. An operation given a status that already
  // holds an error does nothing, so without it the reset would give 0.
  ASSERT_EQ(resetAttributeValue(rate(), status = tStatus2()), 1u);
  // No change is told this time. The failed verify left the tree unverified, so this one still
  // looks at the values and finds the default allowed.
  EXPECT_TRUE(verify().isOK());
  EXPECT_TRUE(task.attributesVerified());
  // A set or reset stores flag 0, so the 1 here comes from the verify that succeeded.
  EXPECT_EQ(rate().flag, 1u);
}

// A verify after no change looks at no value; a change told to any owner of
// the tree (the task, the object that holds the attribute) is caught by a
// verify of the task and of that object alike.
TEST_F(AttributeOwners, AVerifyChecksValuesOnlyAfterAChange) {
  // The counter runs on across tests, so just its difference from this reading counts.
  const uint64_t before = qzvyxTesting::attributeValueChecks();
  EXPECT_TRUE(verify().isOK());
  tStatus2 status;
  timing.verifyAttributes(status);
  EXPECT_EQ(qzvyxTesting::attributeValueChecks(), before);

  // Each case names the owner told of the change and the owner verified. The last is the least
  // obvious: the timing object must notice a change that was told to the task above it.
  struct tCase {
    const char* told;
    tAttributeOwner* marked;
    tAttributeOwner* verified;
  } cases[] = {{"the task, verified as a whole", &task, &task},
               {"the timing object, the task verified", &timing, &task},
               {"the task, the timing object verified", &task, &timing}};
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.told);
    ASSERT_EQ(setAttributeF64Committed(rate(), 1, 0.0, status = tStatus2()), 1u);  // below the rate's range
    nQZMSAI100::setAttributeStateNotVerified(*c.marked, status);
    EXPECT_FALSE(c.verified->attributesVerified());
    c.verified->verifyAttributes(status);
    EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
    EXPECT_EQ(reportedAttribute(status), 0x1344u);
    // A failed verify leaves the tree unverified: the next one checks again.
    const uint64_t checks = qzvyxTesting::attributeValueChecks();
    // The status is cleared first, so the error found next must come from this second verify and
    // not from the one before.
    c.verified->verifyAttributes(status = tStatus2());
    EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
    EXPECT_GT(qzvyxTesting::attributeValueChecks(), checks);
    ASSERT_EQ(resetAttributeValue(rate(), status = tStatus2()), 1u);
    // Verifies from the task even when the case verified the timing object alone, so the next case
    // starts from a fully verified tree.
    EXPECT_TRUE(verify().isOK());
    EXPECT_TRUE(timing.attributesVerified());
  }
  // An owner added to the task makes it unverified until its values are checked.
  tAttributeOwner trigger{tAttributeOwnerKind::kTrigger, &task};
  EXPECT_FALSE(task.attributesVerified());
}

TEST_F(AttributeOwners, ARefusingTaskRefusesForTheObjectsItHolds) {
  // The rate belongs to the timing object, which is not told to refuse itself; the refusal has to
  // be found through its parent task.
  task.setRefusesChanges(true);
  tStatus2 status;
  EXPECT_EQ(setAttributeF64Committed(rate(), 1, 500.0, status), 0u);
  EXPECT_EQ(status.getCode(), kErrorAttributeChangeRefused);
  // An attribute that commits at once goes through the owner's check instead.
  auto& newFile = *nQZORB100::orbCast<tU32Attribute>(reader.getAttribute(0x2FEA));
  EXPECT_EQ(setAttributeU32Committed(newFile, 1u, status = tStatus2()), 1u);
  EXPECT_EQ(newFile.flag, 1u);
  // Follows a successful set to 1. The 2 fails in the owner's check during the immediate commit,
  // so the set gives 0 and the stored 1 comes back.
  EXPECT_EQ(setAttributeU32Committed(newFile, 2u, status), 0u);  // a Boolean is 0 or 1
  EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
  EXPECT_EQ(newFile.desiredValue, 1u);
}

TEST(AttributeValues, ATypedValueCarriesTheKindOfItsAttribute) {
  tStatus2 status;
  std::unique_ptr<iAttribute> newFile(nQZMSAI100::createAttribute(0x2FEA, nullptr, status));
  std::unique_ptr<iAttribute> source(nQZMSAI100::createAttribute(0x1407, nullptr, status));
  // Writes the coerced value directly, since that is the one readers get; the desired value stays
  // empty.
  nQZORB100::orbCast<tStringAttribute>(source.get())->coercedValue = u"/Dev1/PFI0";
  tValue value;
  // The same tValue is filled twice, first with a Boolean and then with text, so the second read
  // must replace both type and content. The Boolean is kept as a uint32_t and has to be fetched as
  // one.
  nQZMSAI100::getAttributeValue(*newFile, value, status);
  EXPECT_EQ(value.getType(), tAttributeValueType::kBool);
  ASSERT_NE(value.get<uint32_t>(), nullptr);
  nQZMSAI100::getAttributeValue(*source, value, status);
  EXPECT_EQ(value.getType(), tAttributeValueType::kString);
  ASSERT_NE(value.get<tAttributeWString>(), nullptr);
  EXPECT_EQ(value.get<tAttributeWString>()->view(), u"/Dev1/PFI0");
  EXPECT_TRUE(status.isOK());
}

TEST(AttributeValues, AFailingRetrievalLeavesTheValueUnread) {
  qzvyxTesting::tScriptedOwner owner;
  // The last flag asks for retrieval on each read, and the one before it keeps the attribute from
  // committing at once. The default 10178 differs from the 10123 the owner supplies, so the read
  // below proves that the retrieval ran.
  auto x = qzvyxTesting::makeTestAttribute<tI32Attribute>({0x1300, &owner, false, true}, 10178);
  owner.onRetrieve = [](tAttributeBase& a) { static_cast<tI32Attribute&>(a).coercedValue = 10123; };
  tStatus2 status;
  EXPECT_EQ(readAttributeValue(*x, status), 10123);
  owner.retrieveCode = -200305;
  tValue value;
  nQZMSAI100::getAttributeValue(*x, value, status);
  EXPECT_EQ(status.getCode(), -200305);
  // The attribute still holds 10123 from the first read, but a failed retrieval must not hand out
  // that older value.
  EXPECT_TRUE(value.isEmpty());
  // Two reads made two retrievals, so a value already fetched is not reused.
  EXPECT_EQ(owner.retrievals, 2);
}

TEST(AttributeValues, AStoredConfigurationCarriesTheDesiredValue) {
  auto from = qzvyxTesting::makeTestAttribute<tStringVectorAttribute>({});
  auto to = qzvyxTesting::makeTestAttribute<tStringVectorAttribute>({});
  // Written past the protocol, so the source stays in state 0 with an empty coerced value. What
  // the target receives can therefore come from the desired value alone.
  from->desiredValue = texts({u"Dev1/ai0", u"Dev1/ai1"});
  nQZWQSL100::tByteArray bytes;
  nQZWQSL100::tVirtualDataWriter data(bytes);
  int32_t code = 0;
  nQZORB100::tSafeObjectWriter writer(data, code);
  tStatus2 status;
  from->exportUserDesiredValue(writer, status);
  // The reader works over the buffer of bytes, which must stay alive and unchanged until both
  // imports below are done.
  nQZWQSL100::tVirtualDataReader source(bytes.data(), uint32_t(bytes.size()));
  nQZORB100::tSafeObjectReader reader(source, code);
  to->importUserDesiredValue(reader, status);
  EXPECT_TRUE(status.isOK());
  EXPECT_EQ(code, 0);
  // An import counts as a user's set: the state becomes 1 and both the desired and the coerced
  // value take the stored one.
  EXPECT_EQ(to->state, 1u);
  EXPECT_TRUE(same(to->desiredValue, from->desiredValue));
  EXPECT_TRUE(same(to->coercedValue, from->desiredValue));
  // Data that ends inside the value changes nothing.
  auto partial = qzvyxTesting::makeTestAttribute<tStringVectorAttribute>({});
  // Two bytes short, so the data runs out within the last text, after the first element could
  // already have been read. The target must not keep that half-read vector.
  nQZWQSL100::tVirtualDataReader cut(bytes.data(), uint32_t(bytes.size() - 2));
  code = 0;
  nQZORB100::tSafeObjectReader shortReader(cut, code);
  partial->importUserDesiredValue(shortReader, status);
  EXPECT_EQ(partial->state, 0u);
  EXPECT_TRUE(partial->desiredValue.empty());
}

}  // namespace
}  // namespace attributesTesting
