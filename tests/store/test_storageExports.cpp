// The storage-session exports as a host program calls them: sessions and
// writers by token, the queries and the writer exports, a save that a new
// session and a reload see, and the token errors.
#include <cstdlib>

#include "storageExportsTesting.h"
#include "thisProgram.h"

namespace {

using namespace storageExportsTest;

// Calls the session and writer exports with host handles and checks their codes, their outputs and
// which token sees which state. The main test edits through a writer, saves, and runs one set of
// checks through several tokens, then has a second run of this program read the same file, its
// path passed in an environment variable. Later tests cover the queries, pairs of stores, dead or
// equal tokens, a failed write and exhausted token managers. Some of these set token counters or
// limits through test hooks, and have to put back what later tests depend on.
constexpr const char* kChildVariable = "QZ_STORAGE_EXPORTS_CHILD";

// Follows values of each kind from a writer's edits to the file and back. The order matters: the
// uncommitted state and the change number are read before the save, the common checks run after
// it, and the discarded writer comes last.
TEST_F(StorageExports, TheRoadFromSessionThroughWriterToSave) {
  StoreFile store;
  const uint32_t s = session(store);
  const uint32_t w = writer(s);
  // Four different words, so a swapped order would show, the last with its top bit set, so a
  // signed conversion on the way would show too.
  const uint32_t words[4] = {1, 2, 3, 0x80000000u};
  const LStrHandle object = str(kObject);
  struct Set {
    const char* name;
    int32_t code;
  };
  // The initialisers run in order, so all seventeen edits are made before the first code is
  // checked. The values sit at the edges: the smallest int64, the largest uint64, an empty array
  // as attribute 9, and in attribute 12 a string with a comma that must not be split into two when
  // it is stored as text.
  const Set sets[] = {
      {"i32", VyrStorage_setAttributeI32(w, object, 1, -5, &errorText)},
      {"u32", VyrStorage_setAttributeU32(w, object, 2, 0xFFFFFFFFu, &errorText)},
      {"f64", VyrStorage_setAttributeF64(w, object, 3, 0.1, &errorText)},
      {"i64", VyrStorage_setAttributeI64(w, object, 4, INT64_MIN, &errorText)},
      {"u64", VyrStorage_setAttributeU64(w, object, 5, UINT64_MAX, &errorText)},
      {"string", VyrStorage_setAttributeString(w, object, 6, str("two words"), &errorText)},
      {"1D i32", VyrStorage_setAttribute1DI32(w, object, 7, array<int32_t>({-1, 2}), &errorText)},
      {"1D u32", VyrStorage_setAttribute1DU32(w, object, 8, array<uint32_t>({7}), &errorText)},
      {"1D f64", VyrStorage_setAttribute1DF64(w, object, 9, array<double>({}), &errorText)},
      {"1D i64", VyrStorage_setAttribute1DI64(w, object, 10, array<int64_t>({INT64_MAX, -1}), &errorText)},
      {"1D u64", VyrStorage_setAttribute1DU64(w, object, 11, array<uint64_t>({1ull << 40}), &errorText)},
      {"1D string", VyrStorage_setAttribute1DString(w, object, 12, strings({"a", "b, c"}), &errorText)},
      {"time", VyrStorage_setAttributeTime(w, object, 13, words, &errorText)},
      {"guid", VyrStorage_setAttributeGUID(w, object, 14, str("{" + kOther + "}"), &errorText)},
      {"name", VyrStorage_setName(w, object, str("Renamed"), 0, &errorText)},
      {"simulated", VyrStorage_setToSimulated(w, object, &errorText)},
      {"delete", VyrStorage_deleteObject(w, str("11111111-0000-4000-8000-000000000004"), 0, &errorText)},
  };
  for (const Set& set : sets) EXPECT_EQ(set.code, 0) << set.name << ": " << text(errorText);
  // The writer's token reads its edits, the session's the committed state.
  EXPECT_EQ(f64(w, kObject, 3), 0.1);
  // The seed has no attribute 3, so the session must report it as not found while the writer
  // already reads 0.1.
  int32_t code = 0;
  f64(s, kObject, 3, &code);
  EXPECT_EQ(code, kErrorStoredAttributeNotFound);
  // Taken before the save: the checks expect this number plus one, so the seventeen edits of one
  // save count as a single change.
  uint64_t before = 0;
  EXPECT_EQ(VyrStorage_getLastChangeNumber(s, &before, &errorText), 0);
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0) << text(errorText);

  // Works with a session's token or a writer's, since the read exports accept both. It captures by
  // reference and so sees the object handle, the time words and the change number of this test.
  auto check = [&](uint32_t token, const char* how) {
    SCOPED_TRACE(how);
    int32_t i32 = 0;
    uint32_t u32 = 0, simulated = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0, changes = 0;
    EXPECT_EQ(VyrStorage_getAttributeI32(token, object, 1, &i32, &errorText), 0);
    EXPECT_EQ(VyrStorage_getAttributeU32(token, object, 2, &u32, &errorText), 0);
    EXPECT_EQ(VyrStorage_getAttributeI64(token, object, 4, &i64, &errorText), 0);
    EXPECT_EQ(VyrStorage_getAttributeU64(token, object, 5, &u64, &errorText), 0);
    EXPECT_EQ(i32, -5);
    EXPECT_EQ(u32, 0xFFFFFFFFu);
    // An exact comparison on purpose: 0.1 has no exact binary form, so the stored text must lead
    // back to the very same double.
    EXPECT_EQ(f64(token, kObject, 3), 0.1);
    EXPECT_EQ(i64, INT64_MIN);
    EXPECT_EQ(u64, UINT64_MAX);
    LStrHandle* value = outString();
    EXPECT_EQ(VyrStorage_getAttributeString(token, object, 6, value, &errorText), 0);
    EXPECT_EQ(text(*value), "two words");
    // One slot serves the five numeric arrays, so each call meets the handle left by the one
    // before. The empty F64 array, read right after a one-element U32 array, shows that the old
    // count does not linger.
    UHandle* a = outArray();
    EXPECT_EQ(VyrStorage_getAttribute1DI32(token, object, 7, a, &errorText), 0);
    EXPECT_EQ(numbers<int32_t>(*a), (std::vector<int32_t>{-1, 2}));
    EXPECT_EQ(VyrStorage_getAttribute1DU32(token, object, 8, a, &errorText), 0);
    EXPECT_EQ(numbers<uint32_t>(*a), std::vector<uint32_t>{7});
    EXPECT_EQ(VyrStorage_getAttribute1DF64(token, object, 9, a, &errorText), 0);
    // An empty array is a stored value, not a missing attribute: the read succeeds with no
    // elements.
    EXPECT_TRUE(numbers<double>(*a).empty());
    EXPECT_EQ(VyrStorage_getAttribute1DI64(token, object, 10, a, &errorText), 0);
    EXPECT_EQ(numbers<int64_t>(*a), (std::vector<int64_t>{INT64_MAX, -1}));
    EXPECT_EQ(VyrStorage_getAttribute1DU64(token, object, 11, a, &errorText), 0);
    EXPECT_EQ(numbers<uint64_t>(*a), std::vector<uint64_t>{1ull << 40});
    LStrArrayHandle* list = outStrings();
    EXPECT_EQ(VyrStorage_getAttribute1DString(token, object, 12, list, &errorText), 0);
    EXPECT_EQ(texts(*list), (std::vector<std::string>{"a", "b, c"}));
    uint32_t read[4] = {};
    EXPECT_EQ(VyrStorage_getAttributeTime(token, object, 13, read, &errorText), 0);
    // Copied into vectors because plain arrays would be compared by address, not by content.
    EXPECT_EQ(std::vector<uint32_t>(read, read + 4), std::vector<uint32_t>(words, words + 4));
    LStrHandle* name = outString();
    EXPECT_EQ(VyrStorage_getNameFromGUID(token, object, name, &errorText), 0);
    EXPECT_EQ(text(*name), "Renamed");
    EXPECT_EQ(VyrStorage_isObjectSimulated(token, object, &simulated, &errorText), 0);
    EXPECT_EQ(simulated, 1u);
    // Needed only as an output; the point is that the object deleted by the writer is not found.
    uint32_t storageClass = 0;
    EXPECT_EQ(VyrStorage_getClassForGUID(token, str("11111111-0000-4000-8000-000000000004"), &storageClass,
                                         &errorText),
              kErrorStoredObjectNotFound);
    EXPECT_EQ(VyrStorage_getLastChangeNumber(token, &changes, &errorText), 0);
    // Holds for a reloaded store as well, so the number must come back with the file and not
    // restart.
    EXPECT_EQ(changes, before + 1);
  };
  // Opened before the save, this session must still see the newly committed state.
  check(s, "the session");
  check(w, "the writer after its save");
  check(session(store), "a new session");
  // A session opened while the store is loaded could be served from memory. With the loaded stores
  // dropped, the next one has to read the file.
  qzvyxTesting::dropLoadedStores();
  check(session(store), "a session after the stores were dropped");
  // The name must match the test registered below. The file is already saved at this point, so the
  // other process depends on nothing held in this one.
  EXPECT_EQ(testSupport::runThisProgram("StorageExports.AnotherProcessReadsTheSavedStore", kChildVariable,
                                        store.path().string()),
            0);

  // A writer released unsaved changes nothing.
  const std::string saved = store.text();
  // Its edit to 7.5 must vanish with the release: the file's text stays the same to the letter and
  // the session still reads 0.1.
  const uint32_t unsaved = writer(s);
  EXPECT_EQ(VyrStorage_setAttributeF64(unsaved, object, 3, 7.5, &errorText), 0);
  EXPECT_EQ(VyrStorage_releaseSessionWriter(unsaved, &errorText), 0);
  // Tells the fixture that the token is gone, so tear-down does not release it again.
  released(unsaved);
  EXPECT_EQ(store.text(), saved);
  EXPECT_EQ(f64(s, kObject, 3), 0.1);
}

// Run by the road test as a second process: the saved values are in the store.
class AnotherProcessReadsTheSavedStore final : public StorageExports {
 public:
  void TestBody() override;
};
// Initialising this constant is what registers the test; its value is not used. The two names have
// to stay the same as the ones in the filter the road test passes on.
[[maybe_unused]] const bool kChildRegistered =
    testSupport::registerChildTest<StorageExports, AnotherProcessReadsTheSavedStore>(
        kChildVariable, "StorageExports", "AnotherProcessReadsTheSavedStore");

void AnotherProcessReadsTheSavedStore::TestBody() {
  // Carries the path of the store file and must be set when this body runs.
  const char* path = std::getenv(kChildVariable);
  uint32_t token = 0;
  ASSERT_EQ(VyrStorage_getSession(str(std::string("127.0.0.1:INIFILESTORAGE=") + path), &token, &errorText), 0);
  // A sample is enough here: one number and the new name, both written by the other process.
  EXPECT_EQ(f64(token, kObject, 3), 0.1);
  LStrHandle* name = outString();
  EXPECT_EQ(VyrStorage_getNameFromGUID(token, str(kObject), name, &errorText), 0);
  EXPECT_EQ(text(*name), "Renamed");
  // The token did not come from the fixture's session helper, so it is released by hand.
  EXPECT_EQ(VyrStorage_releaseSession(token, &errorText), 0);
}

// Reads the seeded store without changing it. Slots such as guids, guid and related are used for
// several calls, so each result is checked before the next call replaces it.
TEST_F(StorageExports, QueriesListNameAndRelateObjects) {
  StoreFile store;
  const uint32_t s = session(store);
  LStrArrayHandle* guids = outStrings();
  EXPECT_EQ(VyrStorage_getObjectGUIDsForClass(s, nQZVYXA100::kStorageClassDevice, guids, &errorText), 0);
  // The order follows the names without regard to case: alpha, Bad]Name, Beta, Orphan. In plain
  // byte order alpha would come last. The names query below returns the same order, so the two
  // lists match by position.
  EXPECT_EQ(texts(*guids), (std::vector<std::string>{kOther, "11111111-0000-4000-8000-000000000006", kObject,
                                                     "11111111-0000-4000-8000-000000000004"}));
  // The slot still holds four GUIDs from the call before; a class without objects must leave an
  // empty list.
  EXPECT_EQ(VyrStorage_getObjectGUIDsForClass(s, nQZVYXA100::kStorageClassScale, guids, &errorText), 0);
  EXPECT_TRUE(texts(*guids).empty());
  LStrArrayHandle* names = outStrings();
  EXPECT_EQ(VyrStorage_getObjectNamesForClass(s, nQZVYXA100::kStorageClassDevice, names, &errorText), 0);
  EXPECT_EQ(texts(*names), (std::vector<std::string>{"alpha", "Bad]Name", "Beta", "Orphan"}));
  UHandle* classes = outArray();
  EXPECT_EQ(VyrStorage_getSupportedClasses(s, classes, &errorText), 0);
  EXPECT_EQ(numbers<int32_t>(*classes).size(), std::size(nQZVYXA100::kStorageClasses));
  LStrHandle* guid = outString();
  // Asked in lower case on purpose: the name lookup finds Beta regardless of case.
  EXPECT_EQ(VyrStorage_getGUIDFromName(s, nQZVYXA100::kStorageClassDevice, str("beta"), guid, &errorText), 0)
      << text(errorText);
  EXPECT_EQ(text(*guid), kObject);
  EXPECT_EQ(VyrStorage_getParentObjectGUID(s, str(kObject), guid, &errorText), 0);
  EXPECT_EQ(text(*guid), "11111111-0000-4000-8000-000000000001");
  EXPECT_EQ(VyrStorage_getClassIDFromGUID(s, str(kObject), guid, &errorText), 0);
  EXPECT_EQ(text(*guid), "22222222-0000-4000-8000-000000000001");
  LStrArrayHandle* related = outStrings();
  // The reverse of the parent query above: that parent has Beta as its one child.
  EXPECT_EQ(VyrStorage_getChildrenGUIDs(s, str("11111111-0000-4000-8000-000000000001"), related, &errorText), 0);
  EXPECT_EQ(texts(*related), std::vector<std::string>{kObject});
  // A dependency is not a parent link: alpha's list names Beta, though Beta is not its parent.
  EXPECT_EQ(VyrStorage_getObjectDependencies(s, str(kOther), related, &errorText), 0);
  EXPECT_EQ(texts(*related), std::vector<std::string>{kObject});
  LStrHandle* unique = outString();
  // Beta is taken, so the name comes back with a number added.
  EXPECT_EQ(VyrStorage_getUniqueName(s, nQZVYXA100::kStorageClassDevice, str("Beta"), unique, &errorText), 0);
  EXPECT_EQ(text(*unique), "Beta 1");

  // The state queries' reason comes apart from their status.
  uint32_t illegal = 9;
  LStrHandle* reason = outString();
  EXPECT_EQ(VyrStorage_isObjectInIllegalState(s, str("11111111-0000-4000-8000-000000000004"), &illegal, reason,
                                              &errorText),
            0);
  EXPECT_EQ(illegal, 1u);
  // The reason names the GUID that the orphan refers to and the store does not contain. The call
  // itself succeeds; the illegal state is its answer, not its error.
  EXPECT_NE(text(*reason).find("99999999-0000-4000-8000-000000000000"), std::string::npos) << text(*reason);
  LStrHandle* noReason = outString();
  EXPECT_EQ(VyrStorage_isObjectInInvalidState(s, str(kObject), &illegal, noReason, &errorText), 0);
  EXPECT_EQ(illegal, 0u);
  // With nothing to complain about the reason slot stays null instead of receiving an empty
  // string.
  EXPECT_EQ(*noReason, nullptr);

  // A GUID that does not parse: the parser's code, and the scalar still receives the answer.
  uint32_t answer = 9;
  EXPECT_EQ(VyrStorage_isObjectSimulated(s, str("not a guid"), &answer, &errorText), kErrorGuidTextInvalid);
  // Overwritten from 9 to 0 although the call failed, so callers must go by the code and not by
  // the answer.
  EXPECT_EQ(answer, 0u);
  // A null scalar output receives nothing.
  EXPECT_EQ(VyrStorage_getAttributeF64(s, str(kObject), 0x10, nullptr, &errorText), 0);
}

TEST_F(StorageExports, DestinationQueriesReadTwoStoresOnOneThread) {
  StoreFile store;
  // Has its own Beta under another GUID, so a match between the two stores can only come from the
  // name.
  StoreFile other("[Device Beta]\nGUID = {33333333-0000-4000-8000-000000000001}\n", "_other");
  const uint32_t s = session(store), d = session(other);
  uint32_t inUse = 0;
  LStrHandle* otherGuid = outString();
  // The question is whether the destination has an object named like the source's Beta; the GUID
  // handed back is the destination's.
  EXPECT_EQ(VyrStorage_isNameInUseInDestination(s, str(kObject), d, &inUse, otherGuid, &errorText), 0);
  EXPECT_EQ(inUse, 1u);
  EXPECT_EQ(text(*otherGuid), "33333333-0000-4000-8000-000000000001");
  LStrArrayHandle* matches = outStrings();
  LStrHandle* best = outString();
  EXPECT_EQ(VyrStorage_getMatchingObjectsInDestination(s, str(kObject), nQZVYXA100::kMatchByName, d, matches, best,
                                                       &errorText),
            0);
  // The match list holds the destination's GUID, not the one asked about.
  EXPECT_EQ(texts(*matches), std::vector<std::string>{"33333333-0000-4000-8000-000000000001"});
  LStrHandle* unique = outString();
  EXPECT_EQ(VyrStorage_getUniqueNameInDestination(s, nQZVYXA100::kStorageClassDevice, str("Gamma"), d, unique,
                                                  &errorText),
            0);
  // Neither store has a Gamma, so the proposed name comes back unchanged.
  EXPECT_EQ(text(*unique), "Gamma");
  uint32_t simulatable = 9, illegal = 9;
  EXPECT_EQ(VyrStorage_isSimulatableInDestination(s, str("11111111-0000-4000-8000-000000000004"), d, &simulatable,
                                                  &errorText),
            0);
  // The orphan counts as simulatable in the destination although its own store reports it in an
  // illegal state.
  EXPECT_EQ(simulatable, 1u);
  LStrHandle* reason = outString();
  EXPECT_EQ(VyrStorage_isObjectInIllegalStateForDestination(s, str(kOther), d, &illegal, reason, &errorText), 0);
  EXPECT_EQ(illegal, 0u);
  // An unknown destination token: -50020 and every output as it was.
  inUse = 7;
  // The source token and the object are valid, so the destination token alone causes the refusal.
  // Both outputs hold known values from before: 7 and the GUID found earlier.
  EXPECT_EQ(VyrStorage_isNameInUseInDestination(s, str(kObject), 0x12345678, &inUse, otherGuid, &errorText),
            kErrorNoSuchToken);
  EXPECT_EQ(inUse, 7u);
  EXPECT_EQ(text(*otherGuid), "33333333-0000-4000-8000-000000000001");
}

TEST_F(StorageExports, UnknownAndReleasedTokensAreBareErrorsThatCallNothing) {
  StoreFile store;
  const uint32_t s = session(store);
  const uint32_t w = writer(s);
  EXPECT_EQ(VyrStorage_releaseSessionWriter(w, &errorText), 0);
  released(w);
  uint32_t time[4] = {5, 5, 5, 5};
  // The calls run in order while the list is built. The first three use a writer token that was
  // valid a moment ago, the last two a number that was never issued as a session here.
  const int32_t codes[] = {
      VyrStorage_releaseSessionWriter(w, &errorText),
      VyrStorage_save(w, &errorText),
      VyrStorage_setAttributeI32(w, str(kObject), 1, 1, &errorText),
      VyrStorage_getAttributeTime(0xCC00FFFF, str(kObject), 13, time, &errorText),
      VyrStorage_releaseSession(0xCC00FFFF, &errorText),
  };
  for (int32_t code : codes) EXPECT_EQ(code, kErrorNoSuchToken);
  // The time words keep their fives: the refused read wrote nothing.
  EXPECT_EQ(std::vector<uint32_t>(time, time + 4), std::vector<uint32_t>(4, 5u));
  EXPECT_EQ(text(errorText).find("oxk"), std::string::npos) << text(errorText);
  uint32_t writerToken = 0;
  EXPECT_EQ(VyrStorage_getSessionWriter(0xCC00FFFF, &writerToken, &errorText), kErrorNoSuchToken);
  // Unlike the time words, this output is overwritten: it started at 0 and comes back as the
  // manager's mark for no token.
  EXPECT_EQ(writerToken, 0xCCCCFFFFu);
  // A null time input is refused and changes nothing.
  const uint32_t live = writer(s);
  EXPECT_EQ(VyrStorage_setAttributeTime(live, str(kObject), 13, nullptr, &errorText), kErrorNullOutput);
  // Released twice: -50020 the second time.
  EXPECT_EQ(VyrStorage_releaseSession(s, &errorText), 0);
  released(s);
  EXPECT_EQ(VyrStorage_releaseSession(s, &errorText), kErrorNoSuchToken);
  // The writer outlives its session and still saves.
  EXPECT_EQ(VyrStorage_setAttributeI32(live, str(kObject), 1, 4, &errorText), 0);
  EXPECT_EQ(VyrStorage_save(live, &errorText), 0) << text(errorText);
}

// Session and writer tokens come from separate counters, so they can meet. The read exports ask
// the writers first, which this test makes visible with an unsaved edit.
TEST_F(StorageExports, ASessionTokenEqualToALiveWriterTokenReadsThroughTheWriter) {
  StoreFile store;
  // Opened before the counters are changed, so the writer's parent session keeps a token apart
  // from the pair below.
  const uint32_t s = session(store);
  // With both counters at the same value, the next session and the next writer get the same token.
  qzvyxTesting::setSessionTokenCounter(0xCCCC7000);
  qzvyxTesting::setSessionWriterTokenCounter(0xCCCC7000);
  const uint32_t second = session(store);
  const uint32_t w = writer(s);
  // An ASSERT, because the reads below prove nothing unless the tokens are equal.
  ASSERT_EQ(second, w);
  EXPECT_EQ(VyrStorage_setAttributeF64(w, str(kObject), 0x10, 6.5, &errorText), 0);
  // 6.5 was never saved, so it can come only from the writer. Once that is released, the same
  // number leads to the session and its committed 2.5.
  EXPECT_EQ(f64(second, kObject, 0x10), 6.5);  // the writer, asked first
  EXPECT_EQ(VyrStorage_releaseSessionWriter(w, &errorText), 0);
  released(w);
  EXPECT_EQ(f64(second, kObject, 0x10), 2.5);  // now the session
  qzvyxTesting::setSessionTokenCounter(0xCC100000);  // the later tests' sessions apart from writers again
}

TEST_F(StorageExports, AFailedSaveReturnsTheErrorAndKeepsTheEditsInTheWriter) {
  StoreFile store;
  const std::string before = store.text();
  const uint32_t s = session(store), w = writer(s);
  EXPECT_EQ(VyrStorage_setAttributeF64(w, str(kObject), 0x10, 8, &errorText), 0);
  // Makes one write fail; the second save below then goes through without the hook being reset.
  qzvyxTesting::failStoreWrites(1);
  EXPECT_EQ(VyrStorage_save(w, &errorText), kErrorFileNotWritable);
  EXPECT_NE(text(errorText).find(store.path().filename().string()), std::string::npos) << text(errorText);
  EXPECT_EQ(store.text(), before);
  // Nothing was committed in memory either: the session keeps the old value while the writer still
  // holds 8.
  EXPECT_EQ(f64(s, kObject, 0x10), 2.5);
  EXPECT_EQ(f64(w, kObject, 0x10), 8);
  // A plain retry is enough, without setting the value again, because the failed save kept the
  // edit.
  EXPECT_EQ(VyrStorage_save(w, &errorText), 0);
  EXPECT_EQ(f64(s, kObject, 0x10), 8);
}

// A manager with no token to issue: the session or writer opened for the
// call is given back (no store stays held), the caller's token is the
// manager's "none" and the code its range's.
TEST_F(StorageExports, NoTokenToIssueGivesTheSessionOrWriterBack) {
  StoreFile store;
  const uint32_t s = session(store);
  const uint32_t w = writer(s);
  EXPECT_EQ(VyrStorage_setAttributeF64(w, str(kObject), 0x10, 9, &errorText), 0);
  // Lifts the limits however the test ends, so later tests can get tokens again.
  struct Unlimited {
    ~Unlimited() { qzvyxTesting::limitLiveSessionTokens(0, 0); }
  } unlimited;
  // One live token of each kind is allowed, and s and w already use those places up, so the next
  // request of either kind must be refused.
  qzvyxTesting::limitLiveSessionTokens(1, 1);
  uint32_t token = 17;
  const std::string url = "127.0.0.1:INIFILESTORAGE=" + store.path().string();
  EXPECT_EQ(VyrStorage_getSession(str(url), &token, &errorText), kErrorItemNotSupported);
  // The marker 17 is replaced: an exhausted manager writes its own none value into the output.
  EXPECT_EQ(token, nQZMS100::tSessionTokenManager::kNoToken);
  EXPECT_NE(text(errorText), "");
  token = 17;
  EXPECT_EQ(VyrStorage_getSessionWriter(s, &token, &errorText), kErrorItemNotSupported);
  EXPECT_EQ(token, nQZMS100::tSessionWriterTokenManager::kNoToken);
  // The live tokens still serve, the writer its own edits.
  EXPECT_EQ(f64(w, kObject, 0x10), 9);
  EXPECT_EQ(f64(s, kObject, 0x10), 2.5);
  // Lifted here too, as the session opened next needs a token before the guard runs.
  qzvyxTesting::limitLiveSessionTokens(0, 0);
  EXPECT_NE(session(store), nQZMS100::tSessionTokenManager::kNoToken);
}

TEST_F(StorageExports, AStoreThatCannotBeReadOpensNoSessionAndGivesNoToken) {
  // The GUID text cannot be parsed, so the store fails to load as a whole instead of opening
  // without this device.
  StoreFile store("[Device A]\nGUID = {bad}\n");
  uint32_t token = 17;
  EXPECT_EQ(VyrStorage_getSession(str("127.0.0.1:INIFILESTORAGE=" + store.path().string()), &token, &errorText),
            kErrorConfigurationSyntax);
  // The token keeps its 17 here, since the open fails before a token is asked for; with an
  // exhausted manager it becomes kNoToken instead.
  EXPECT_EQ(token, 17u);
  EXPECT_EQ(VyrStorage_getSession(str("192.0.2.1:INIFILESTORAGE=x.ini"), &token, &errorText),
            kErrorRemoteTargetNotSupported);
}

}  // namespace
