// The framework's storage sessions on a store file: what the store holds
// through a save and a new load, the queries, the writers' copies and the
// saves that fail.
#include <cmath>
#include <limits>

#include "storageTesting.h"

namespace {

using namespace storageTest;
using nQZVYXA100::kStorageClassChassis;
using nQZVYXA100::kStorageClassDevice;
using nQZVYXA100::kStorageClassGlobalChannel;
using nQZVYXA100::kStorageClassTask;
using std::u16string;

// A session and a read operation on the test's own seeded store.
class SeededStore : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so no test goes on with a session that did not open.
  void SetUp() override { ASSERT_EQ(session.code, 0); }
  StoreFile store;
  // Members are built in the order declared and destroyed in reverse: the session needs the
  // store's URL and the reader needs the session, so this order must stay.
  Session session{store.url()};
  Reader reader{session.session};
};

TEST(GuidText, ParsesTheThirtySixCharactersWithOrWithoutBraces) {
  struct Case {
    const char* text;
    int32_t code;
  };
  const Case cases[] = {
      {"0123abcd-ef01-2345-6789-abcdef012345", 0},
      {"{0123ABCD-EF01-2345-6789-ABCDEF012345}", 0},
      {"0123abcd-ef01-2345-6789-abcdef01234", kErrorGuidTextInvalid},    // one digit short
      {"{0123abcd-ef01-2345-6789-abcdef012345", kErrorGuidTextInvalid},  // one brace
      {"0123abcd-ef01-2345-6789+abcdef012345", kErrorGuidTextInvalid},
      {"0123abcg-ef01-2345-6789-abcdef012345", kErrorGuidTextInvalid},
      {"", kErrorGuidTextInvalid},
      {nullptr, kErrorGuidTextInvalid},
  };
  // Each case parses into a fresh GUID, so the null check shows that a refused text leaves no
  // half-parsed fields behind.
  for (const Case& c : cases) {
    tSSGUID g;
    int32_t code = 0;
    g._fromString(c.text, code);
    EXPECT_EQ(code, c.code) << (c.text ? c.text : "null");
    if (c.code == 0) {
      EXPECT_EQ(g.data1, 0x0123abcdu);
      EXPECT_EQ(g.data2, 0xef01);
      EXPECT_EQ(g.data3, 0x2345);
      // The last two groups of the text fill data4 byte by byte in reading order: 67 89, then ab
      // cd ef 01 23 45. So index 0 holds 0x67 and index 7 holds 0x45.
      EXPECT_EQ(g.data4[0], 0x67);
      EXPECT_EQ(g.data4[7], 0x45);
    } else {
      EXPECT_TRUE(g.isNull());
    }
  }
  tSSGUID untouched;
  // An error already held on entry makes the parse a no-op: the text is valid, yet the code stays
  // -1 and the GUID stays null.
  int32_t held = -1;
  untouched._fromString("0123abcd-ef01-2345-6789-abcdef012345", held);
  EXPECT_EQ(held, -1);
  EXPECT_TRUE(untouched.isNull());
}

// Values are written and saved in an inner scope, the loaded state is dropped, and a second
// session reads them back, so what is compared has been through the file's text form.
TEST(StorageSessions, EveryValueTypeRoundTripsThroughASaveAndANewLoad) {
  StoreFile store;
  const tSSGUID beta = guid(kBeta);
  // Texts that a line-based file could easily damage: an empty one, blanks at the ends, quotes, a
  // backslash before an n that must not turn into a line break, real control characters, a comma
  // inside a list item, and characters outside ASCII.
  const std::vector<u16string> texts{u"", u" blank ends ", u"say \"hi\"", u"back\\slash\\n", u"line\nbreak\ttab",
                                     u"a, b", u"\u00e9\u6f22"};
  // Doubles that show lost digits or range: 0.1 has no exact binary form, the third is the largest
  // finite value and 5e-324 the smallest above zero. They are compared exactly, not within a
  // tolerance.
  const double awkward[] = {0.1, -1e-300, 1.7976931348623157e308, 5e-324, std::numeric_limits<double>::infinity()};
  // The first part uses both its highest and its lowest bit and the second is negative and wider
  // than 32 bits, so a cut to 32 bits or a lost sign would show.
  const nQZMS100::tSSTimeAbsolute time{0xFFFFFFFF00000001ull, -12345678901ll};
  {
    Session session(store.url());
    ASSERT_EQ(session.code, 0);
    Writer writer(session.session);
    tStatus2 status;
    writer->setAttributeI32(beta, 1, std::numeric_limits<int32_t>::min(), status);
    writer->setAttributeU32(beta, 2, 0xFFFFFFFF, status);
    writer->setAttributeF64(beta, 3, 0.1, status);
    writer->setAttributeI64(beta, 4, std::numeric_limits<int64_t>::min(), status);
    writer->setAttributeU64(beta, 5, std::numeric_limits<uint64_t>::max(), status);
    writer->setAttributeString(beta, 6, u" blank ends ", status);
    writer->setAttributeI32Vtr(beta, 7, {-1, 0, 2147483647}, status);
    // An empty list is a value of its own and must come back as present but empty, not as a
    // missing attribute.
    writer->setAttributeU32Vtr(beta, 8, {}, status);
    writer->setAttributeF64Vtr(beta, 9, std::vector<double>(std::begin(awkward), std::end(awkward)), status);
    writer->setAttributeI64Vtr(beta, 10, {std::numeric_limits<int64_t>::max(), -5}, status);
    writer->setAttributeU64Vtr(beta, 11, {0, 18446744073709551615ull}, status);
    writer->setAttributeStringVtr(beta, 12, texts, status);
    writer->setAttributeTime(beta, 13, time, status);
    writer->setAttributeGUID(beta, 14, guid(kClass), status);
    writer->save(status);
    ASSERT_EQ(status.getCode(), 0);
  }
  // The writer and its session have ended by now. Without this call the next session could be
  // served from memory, and the test would not prove that the file holds the values.
  qzvyxTesting::dropLoadedStores();
  Session session(store.url());
  ASSERT_EQ(session.code, 0);
  Reader reader(session.session);
  tStatus2 status;
  EXPECT_EQ(reader->getAttributeI32(beta, 1, status), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(reader->getAttributeU32(beta, 2, status), 0xFFFFFFFFu);
  EXPECT_EQ(reader->getAttributeF64(beta, 3, status), 0.1);
  EXPECT_EQ(reader->getAttributeI64(beta, 4, status), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(reader->getAttributeU64(beta, 5, status), std::numeric_limits<uint64_t>::max());
  u16string text;
  reader->getAttributeString(beta, 6, text, status);
  EXPECT_EQ(text, u" blank ends ");
  std::vector<int32_t> i32;
  reader->getAttributeI32Vtr(beta, 7, i32, status);
  EXPECT_EQ(i32, (std::vector<int32_t>{-1, 0, 2147483647}));
  // Starts with an element in it, so the empty result shows that the getter replaces what the
  // vector held.
  std::vector<uint32_t> u32{9};
  reader->getAttributeU32Vtr(beta, 8, u32, status);
  EXPECT_TRUE(u32.empty());
  std::vector<double> f64;
  reader->getAttributeF64Vtr(beta, 9, f64, status);
  EXPECT_EQ(f64, std::vector<double>(std::begin(awkward), std::end(awkward)));
  std::vector<int64_t> i64;
  reader->getAttributeI64Vtr(beta, 10, i64, status);
  EXPECT_EQ(i64, (std::vector<int64_t>{std::numeric_limits<int64_t>::max(), -5}));
  std::vector<uint64_t> u64;
  reader->getAttributeU64Vtr(beta, 11, u64, status);
  EXPECT_EQ(u64, (std::vector<uint64_t>{0, 18446744073709551615ull}));
  std::vector<u16string> strings;
  reader->getAttributeStringVtr(beta, 12, strings, status);
  EXPECT_EQ(strings, texts);
  nQZMS100::tSSTimeAbsolute read;
  reader->getAttributeTime(beta, 13, read, status);
  EXPECT_EQ(read, time);
  tSSGUID value;
  reader->getAttributeGUID(beta, 14, value, status);
  EXPECT_EQ(value, guid(kClass));
  // One status runs through all the reads above, so this check covers the whole group, relying on
  // an error staying in the status once set.
  EXPECT_EQ(status.getCode(), 0);
  // The seeded values and keys stay.
  EXPECT_EQ(reader->getAttributeF64(beta, 0x10, status), 2.5);
  // Fourteen edits in one save give 8, the same number that a save of a single edit gives in the
  // merge test below: saves are counted, not edits.
  EXPECT_EQ(reader->getLastChangeNumber(status), 8u);
}

TEST_F(SeededStore, AttributesOfAnotherTypeOrNoneAreErrors) {
  struct Case {
    const char* object;
    uint32_t attribute;
    int32_t code;
  };
  // The three ways to miss: Beta's 0x10 holds an F64 but is read as an I32, 0x99 is not on Beta,
  // and the last object is not in the store.
  for (const Case& c : {Case{kBeta, 0x10, kErrorStoredAttributeTypeMismatch}, Case{kBeta, 0x99, kErrorStoredAttributeNotFound},
                        Case{kMissing, 0x10, kErrorStoredObjectNotFound}}) {
    tStatus2 status;
    // The getter returns 0 on failure, which could also be a stored value, so callers have to look
    // at the status.
    EXPECT_EQ(reader->getAttributeI32(guid(c.object), c.attribute, status), 0);
    EXPECT_EQ(status.getCode(), c.code) << c.object << " " << c.attribute;
  }
}

TEST_F(SeededStore, QueriesListByClassInNameOrderAndFollowTheObjectsLinks) {
  tStatus2 status;
  std::vector<u16string> names;
  reader->appendObjectNamesForStorageClassSortedByName(kStorageClassDevice, names, status);
  // The order ignores case. Comparing character codes would put the capital B (0x42) before the
  // small a (0x61) and list alpha last.
  EXPECT_EQ(names, (std::vector<u16string>{u"alpha", u"Bad]Name", u"Beta", u"Orphan"}));
  std::vector<tSSGUID> objects;
  reader->appendObjectsForStorageClassSortedByName(kStorageClassDevice, objects, status);
  EXPECT_EQ(objects, (std::vector<tSSGUID>{guid(kAlpha), guid(kBadName), guid(kBeta), guid(kOrphan)}));
  // The append calls add to what the vector holds, so it is emptied first to let the next query
  // show that it adds nothing.
  objects.clear();
  // A known class without objects gives an empty list and no error, unlike the unknown class 77
  // further down.
  reader->appendObjectsForStorageClassSortedByName(nQZVYXA100::kStorageClassScale, objects, status);
  EXPECT_TRUE(objects.empty());
  std::vector<nQZVYXA100::tStorageClass> classes;
  reader->getSupportedStorageClasses(classes, status);
  EXPECT_EQ(classes.size(), std::size(nQZVYXA100::kStorageClasses));

  std::vector<tSSGUID> children;
  reader->getChildren(guid(kRack), children, status);
  EXPECT_EQ(children, std::vector<tSSGUID>{guid(kBeta)});
  std::vector<tSSGUID> dependencies;
  reader->getDependencies(guid(kAlpha), dependencies, status);
  EXPECT_EQ(dependencies, std::vector<tSSGUID>{guid(kBeta)});
  tSSGUID parent, classID, found;
  reader->getParent(guid(kBeta), parent, status);
  EXPECT_EQ(parent, guid(kRack));
  reader->getClassIDForObject(guid(kBeta), classID, status);
  EXPECT_EQ(classID, guid(kClass));
  // The stored name is found although the case differs; name lookups ignore case just as the
  // sorting does.
  reader->getObjectGUIDFromName(kStorageClassGlobalChannel, u"VOLTAGE", found, status);
  EXPECT_EQ(found, guid(kVoltage));
  u16string name;
  reader->getName(guid(kAlpha), name, status);
  EXPECT_EQ(name, u"alpha");
  EXPECT_EQ(reader->getStorageClassForObject(guid(kRack), status), kStorageClassChassis);
  EXPECT_EQ(reader->isSimulated(guid(kRack), status), 1u);
  EXPECT_EQ(reader->isSimulated(guid(kBeta), status), 0u);
  EXPECT_EQ(status.getCode(), 0);

  // The two expected errors get a status each, apart from the shared one, so neither can hide the
  // other.
  tStatus2 unknownClass;
  reader->appendObjectsForStorageClassSortedByName(nQZVYXA100::tStorageClass(77), objects, unknownClass);
  EXPECT_EQ(unknownClass.getCode(), kErrorStorageClassNotSupported);
  tStatus2 noName;
  reader->getObjectGUIDFromName(kStorageClassDevice, u"Gamma", found, noName);
  EXPECT_EQ(noName.getCode(), kErrorStoredObjectNotFound);
}

// Two questions about a stored object: whether its links lead anywhere (illegal) and whether its
// own data, such as its name, is allowed (invalid). The reason has its own status, because finding
// such a state is an answer and not a failed query.
TEST_F(SeededStore, IllegalAndInvalidStatesComeWithAReasonApartFromTheStatus) {
  struct Case {
    const char* object;
    uint32_t illegal;
    int32_t illegalReason;
    uint32_t invalid;
    int32_t invalidReason;
  };
  // Orphan is illegal since its parent is not in the store; Bad]Name is invalid for the bracket in
  // its name. Neither state brings the other with it.
  const Case cases[] = {
      {kBeta, 0, 0, 0, 0},
      {kOrphan, 1, kErrorStoredParentMissing, 0, 0},
      {kBadName, 0, 0, 1, kErrorNameInvalidCharacter},
  };
  for (const Case& c : cases) {
    tStatus2 status, illegal, invalid;
    EXPECT_EQ(reader->isInIllegalState(guid(c.object), illegal, status), c.illegal) << c.object;
    EXPECT_EQ(illegal.getCode(), c.illegalReason) << c.object;
    EXPECT_EQ(reader->isInInvalidState(guid(c.object), invalid, status), c.invalid) << c.object;
    EXPECT_EQ(invalid.getCode(), c.invalidReason) << c.object;
    EXPECT_EQ(status.getCode(), 0);
  }
  // A dependency deleted by a writer makes its dependent illegal there.
  Writer writer(session.session);
  tStatus2 status, reason;
  writer->deleteObject(guid(kBeta), 0, status);
  // The question goes to the writer, whose view already lacks Beta. Nothing is saved, so the
  // committed store still has it.
  EXPECT_EQ(writer->isInIllegalState(guid(kAlpha), reason, status), 1u);
  EXPECT_EQ(reason.getCode(), kErrorStoredDependencyMissing);
}

TEST(StorageSessions, UniqueNamesTakeTheLowestFreeNumber) {
  // Beta and Beta 1 are taken in this store and Beta 2 in the other, so the lowest free number
  // depends on whether the second store is asked too.
  StoreFile store(std::string(kSeed) + "[Device Beta 1]\nGUID = {11111111-0000-4000-8000-000000000007}\n");
  StoreFile other("[Device Beta 2]\nGUID = {33333333-0000-4000-8000-000000000001}\n", "_other");
  Session session(store.url()), destination(other.url());
  Reader reader(session.session), there(destination.session);
  tStatus2 status;
  u16string unique;
  reader->getUniqueName(kStorageClassDevice, u"Gamma", unique, status);
  // A free name comes back as it is, without a number.
  EXPECT_EQ(unique, u"Gamma");
  reader->getUniqueName(kStorageClassDevice, u"beta", unique, status);
  // Beta counts as taken although the case differs, and so does Beta 1, which leaves 2. The result
  // keeps the caller's spelling, not that of the stored object.
  EXPECT_EQ(unique, u"beta 2");
  reader->getUniqueName(kStorageClassDevice, u"beta", *there.operation, unique, status);
  // With a destination the name must be free in both stores: 1 is taken here and 2 there, so 3 is
  // the first that fits.
  EXPECT_EQ(unique, u"beta 3");
  EXPECT_EQ(status.getCode(), 0);
}

TEST(StorageSessions, DestinationQueriesCompareWithASecondStore) {
  StoreFile store;
  // The destination has its own Beta (another GUID), the rack under its GUID, and a real alpha.
  StoreFile other(
      "[Device BETA]\nGUID = {33333333-0000-4000-8000-000000000001}\n"
      "[Chassis Rack]\nGUID = {11111111-0000-4000-8000-000000000001}\n"
      "[Device alpha]\nGUID = {33333333-0000-4000-8000-000000000002}\nSimulated = 0\n",
      "_other");
  Session session(store.url()), destination(other.url());
  Reader reader(session.session), there(destination.session);
  tStatus2 status;
  tSSGUID best, inUse;
  std::vector<tSSGUID> matches;
  // No object there has Beta's GUID, so the match falls back to the name and finds BETA, ignoring
  // case.
  reader->getMatchingObjectsInDestination(guid(kBeta), nQZVYXA100::kMatchByGUIDThenName, *there.operation, matches, best,
                                          status);
  EXPECT_EQ(matches, std::vector<tSSGUID>{guid("33333333-0000-4000-8000-000000000001")});
  EXPECT_EQ(best, guid("33333333-0000-4000-8000-000000000001"));
  // By GUID alone there is no match. Both outputs still hold the previous answer, so this also
  // checks that they are reset.
  reader->getMatchingObjectsInDestination(guid(kBeta), nQZVYXA100::kMatchByGUID, *there.operation, matches, best, status);
  EXPECT_TRUE(matches.empty());
  EXPECT_TRUE(best.isNull());
  // The name is in use since the BETA there has another GUID, which is handed back as the object
  // in the way.
  EXPECT_EQ(reader->isNameInUseInDestination(guid(kBeta), *there.operation, inUse, status), 1u);
  EXPECT_EQ(inUse, guid("33333333-0000-4000-8000-000000000001"));
  // The rack has the same GUID in both stores, so the one there is its own counterpart and not a
  // clash of names.
  EXPECT_EQ(reader->isNameInUseInDestination(guid(kRack), *there.operation, inUse, status), 0u);
  // alpha depends on Beta, which the destination has by name; Orphan's parent is nowhere.
  tStatus2 reason;
  EXPECT_EQ(reader->isInIllegalStateForDestination(guid(kAlpha), *there.operation, reason, status), 0u);
  EXPECT_EQ(reader->isInIllegalStateForDestination(guid(kOrphan), *there.operation, reason, status), 1u);
  EXPECT_EQ(reason.getCode(), kErrorStoredParentMissing);
  EXPECT_EQ(reader->isSimulatableInDestination(guid(kBeta), *there.operation, status), 0u);  // a real BETA there
  // The destination has no object named Orphan, so no real device stands in the way. The missing
  // parent, which makes it illegal there, plays no part in this answer.
  EXPECT_EQ(reader->isSimulatableInDestination(guid(kOrphan), *there.operation, status), 1u);
  EXPECT_EQ(reader->isSimulatableInDestination(guid(kVoltage), *there.operation, status), 0u);  // a channel
  EXPECT_EQ(status.getCode(), 0);
}

// A writer and a reader work on one session at once: edits stay private to the writer, and ending
// it without a save throws them away.
TEST(StorageSessions, AWriterReadsItsEditsAndAReaderTheCommittedState) {
  StoreFile store;
  const std::string before = store.text();
  Session session(store.url());
  tStatus2 status;
  {
    Writer writer(session.session);
    Reader reader(session.session);
    writer->setAttributeF64(guid(kBeta), 0x10, 9.5, status);
    writer->setName(guid(kAlpha), u"Alpha Prime", 0, status);
    writer->setSimulation(guid(kBeta), 1, status);
    EXPECT_EQ(writer->getAttributeF64(guid(kBeta), 0x10, status), 9.5);
    // The reader still gets the seeded 2.5 while the writer already answers 9.5 for the same
    // attribute.
    EXPECT_EQ(reader->getAttributeF64(guid(kBeta), 0x10, status), 2.5);
    tSSGUID renamed;
    // The writer's name lookup follows its own unsaved rename.
    writer->getObjectGUIDFromName(kStorageClassDevice, u"alpha prime", renamed, status);
    EXPECT_EQ(renamed, guid(kAlpha));
    EXPECT_EQ(writer->isSimulated(guid(kBeta), status), 1u);
    EXPECT_EQ(status.getCode(), 0);
    // Refused edits change nothing.
    tStatus2 inUse, channel, blank;
    // ORPHAN clashes with the stored Orphan, since uniqueness ignores case as well.
    writer->setName(guid(kBeta), u"ORPHAN", 0, inUse);
    EXPECT_EQ(inUse.getCode(), kErrorStoredNameInUse);
    writer->setSimulation(guid(kVoltage), 1, channel);
    EXPECT_EQ(channel.getCode(), kErrorStoredObjectNotSimulatable);
    writer->setName(guid(kBeta), u" Beta", 0, blank);
    EXPECT_EQ(blank.getCode(), kErrorNameLeadingSpace);
  }
  // Ended unsaved: nothing reached the store.
  EXPECT_EQ(store.text(), before);
  // A new reader on the same session checks the state in memory, which the comparison of the
  // file's text cannot show.
  Reader reader(session.session);
  EXPECT_EQ(reader->getAttributeF64(guid(kBeta), 0x10, status), 2.5);
}

TEST(StorageSessions, SavesMergeIntoTheLatestStateAndCountTheChange) {
  StoreFile store;
  Session session(store.url());
  // Both writers start from the same state, before either has saved, so the second one saves on
  // top of a change it has not seen.
  Writer first(session.session), second(session.session);
  tStatus2 status;
  first->setAttributeI32(guid(kBeta), 1, 11, status);
  second->setAttributeI32(guid(kAlpha), 1, 22, status);
  // Unlike the call with 0 in the earlier test, this one takes the children too. It removes an
  // object that the first writer has just edited.
  second->deleteObject(guid(kRack), 1, status);  // and Beta, its child
  first->save(status);
  Reader between(session.session);
  // Each save adds one to the number: 8 after the first writer, 9 after the second.
  EXPECT_EQ(between->getLastChangeNumber(status), 8u);
  tStatus2 gone;
  second->save(gone);  // Beta, which the first writer changed, goes with the rack
  EXPECT_EQ(gone.getCode(), 0);
  Reader after(session.session);
  EXPECT_EQ(after->getLastChangeNumber(status), 9u);
  // The second writer's edit of alpha was kept along with its deletions.
  EXPECT_EQ(after->getAttributeI32(guid(kAlpha), 1, status), 22);
  // The expected error goes into a status of its own, so the shared one can still prove that the
  // other calls succeeded.
  tStatus2 missing;
  after->getStorageClassForObject(guid(kBeta), missing);
  EXPECT_EQ(missing.getCode(), kErrorStoredObjectNotFound);
  EXPECT_EQ(status.getCode(), 0);
  // The store's other keys and sections stay as they were.
  EXPECT_NE(store.text().find("PhysicalChannel = Dev1/ai0"), std::string::npos);
  EXPECT_EQ(store.text().find("[Device Beta]"), std::string::npos);
}

// A save can fail while writing the new content or while renaming it into place. After either, the
// file, the committed state and the writer's edits must be as they were before.
TEST(StorageSessions, AFailedSaveChangesNeitherFileNorStateAndKeepsTheEdits) {
  StoreFile store;
  const std::string before = store.text();
  Session session(store.url());
  Writer writer(session.session);
  tStatus2 status;
  writer->setAttributeU32(guid(kBeta), 2, 5, status);
  for (bool renameFails : {false, true}) {
    if (renameFails)
      qzvyxTesting::failStoreRenames(1);
    else
      qzvyxTesting::failStoreWrites(1);
    tStatus2 failed;
    writer->save(failed);
    EXPECT_EQ(failed.getCode(), kErrorFileNotWritable);
    EXPECT_EQ(store.text(), before);
    // No temporary file stays beside the store.
    for (const auto& entry : std::filesystem::directory_iterator(store.path().parent_path())) {
      // Just names that begin with the store's own file name and end in .tmp count, so unrelated
      // files in the same directory do not disturb the check.
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with(store.path().filename().string()) && name.ends_with(".tmp")) << name;
    }
    Reader reader(session.session);
    tStatus2 none;
    reader->getAttributeU32(guid(kBeta), 2, none);
    // Readers must not see the edit after a failed save, or the state in memory would run ahead of
    // the file.
    EXPECT_EQ(none.getCode(), kErrorStoredAttributeNotFound);
    EXPECT_EQ(writer->getAttributeU32(guid(kBeta), 2, status), 5u);
  }
  // The same writer saves again without repeating its edit, and this time the value arrives.
  writer->save(status);
  EXPECT_EQ(status.getCode(), 0);
  Reader reader(session.session);
  EXPECT_EQ(reader->getAttributeU32(guid(kBeta), 2, status), 5u);
}

TEST(StorageSessions, AStoreThatCannotBeReadOpensNoSession) {
  struct Case {
    const char* text;
    int32_t code;
  };
  const Case cases[] = {
      {"[Device A]\nGUID = {nonsense}\n", kErrorConfigurationSyntax},
      {"[Device A]\nValue.0x1 = F64 twelve\n", kErrorConfigurationSyntax},
      {"[Device A]\nValue.0x1 = Bogus 1\n", kErrorConfigurationSyntax},
      {"[Device A]\nSimulated = 2\n", kErrorConfigurationSyntax},
      {"[Device A]\nGUID = {11111111-0000-4000-8000-000000000001}\n[Device B]\nGUID = "
       "{11111111-0000-4000-8000-000000000001}\n",
       kErrorConfigurationSyntax},
      {"[Device A\n", kErrorConfigurationSyntax},
  };
  // Opening a session already parses the text, so bad syntax is reported here rather than at a
  // first read, and no session is handed out. The cases cover broken values, an unknown type, a
  // flag that is neither 0 nor 1, one GUID used twice and an unclosed section.
  for (const Case& c : cases) {
    StoreFile store(c.text);
    Session session(store.url());
    EXPECT_EQ(session.code, c.code) << c.text;
    EXPECT_EQ(session.session, nullptr);
  }
  // The part before the colon names another machine. Such a target is refused with its own error,
  // not reported as a missing or broken file.
  Session remote(u"198.51.100.7:INIFILESTORAGE=C:\\store.ini");
  EXPECT_EQ(remote.code, kErrorRemoteTargetNotSupported);
}

TEST(StorageSessions, SessionsAndOperationsAreCheckedAgainstLiveOnes) {
  StoreFile store;
  Session session(store.url());
  // A plain pointer instead of the Writer helper, because the test ends the operation by hand and
  // then a second time.
  nQZMS100::tStorageSessionWriterWithLock* writer = nullptr;
  {
    tStatus2 status;
    writer = nQZDPAI100::beginWriteOperation(session.session, status);
    ASSERT_EQ(status.getCode(), 0);
  }
  // A writer outlives its session.
  tStatus2 status;
  nQZDPAI100::releaseSession(session.session, status);
  // The released session must not stay in the helper, which still exists until the end of the
  // test.
  session.session = nullptr;
  writer->setAttributeI32(guid(kBeta), 1, 3, status);
  writer->save(status);
  EXPECT_EQ(status.getCode(), 0);
  nQZDPAI100::endWriteOperation(writer, status);
  EXPECT_EQ(status.getCode(), 0);
  tStatus2 twice;
  // Ending the writer again is reported as an error, so an ended operation has to be recognised by
  // its address and not by reading its memory.
  nQZDPAI100::endWriteOperation(writer, twice);
  EXPECT_EQ(twice.getCode(), kErrorInvalidSession);
  tStatus2 stale;
  // The address of an ended writer, passed as a session, matches no live session, so no read
  // operation begins.
  EXPECT_EQ(nQZDPAI100::beginReadOperation(reinterpret_cast<nQZMS100::iStorageSession*>(writer), stale), nullptr);
  EXPECT_EQ(stale.getCode(), kErrorInvalidSession);
}

TEST(StorageSessions, TheStoreFuzzReaderCountsObjects) {
  tStatus2 status;
  // The Store section holds the store's own data and does not count, which leaves the task and the
  // device: 2.
  EXPECT_EQ(qzvyxTesting::readStoredObjectsFromText(u"[Store]\nChangeNumber = 1\n[Task T]\n[Device D]\n", status), 2u);
  EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
