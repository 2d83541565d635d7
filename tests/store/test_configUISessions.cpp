// Configuration-interface sessions as the host's editors use them: an
// in-memory copy of a store file, edited through its writer token, saved
// per object or whole, reverted; the matches between the two stores, the
// URLs, and the tokens after a release.
#include <qzvyx/storage.h>

#include "storageExportsTesting.h"

namespace {

using namespace storageExportsTest;

// Drives a configuration session and checks the two stores behind it: the copy in memory, reached
// through writerOf, and the source, reached through sourceOf or a session opened afresh. An object
// has a different GUID in each, so the tests translate with inMemory (source to copy) and inSource
// (copy to source) before they read or write. The fixture adds the configuration tokens to what
// StorageExports cleans up. Tokens from writerOf and sourceOf are not recorded, because they end
// with the configuration session that issued them.
constexpr uint32_t kValue = 0x10;  // the seeded F64 attribute of Beta and alpha
constexpr uint32_t kDeviceClass = 4;

// What inSource reads back for an object without a match; also passed as the parent GUID in the
// creations that are refused.
const std::string kNull = "00000000-0000-0000-0000-000000000000";

std::string multifunctionClass() { return "5a1d0c3e-7b42-4f0e-9c12-000000007a01"; }

class ConfigUISessions : public StorageExports {
 protected:
  // Configuration sessions go first, and the tokens they issued go with them; the base then
  // releases the separately opened writers and sessions.
  void TearDown() override {
    for (uint32_t token : configs_) VyrStorage_releaseConfigUISession(token);
    StorageExports::TearDown();
  }
  // This export takes no error text, so only its code can be checked. The token is recorded at
  // once, for tear-down to release; a test that releases it itself calls releasedConfig.
  uint32_t open(const StoreFile& store) {
    uint32_t token = 0;
    const std::string url = "127.0.0.1:INIFILESTORAGE=" + store.path().string();
    EXPECT_EQ(VyrStorage_getConfigUISession(url.c_str(), 0, &token), 0);
    configs_.push_back(token);
    return token;
  }
  void releasedConfig(uint32_t token) { std::erase(configs_, token); }
  // Valid only while the configuration session lives. It must not be added to the fixture's
  // writers, which are released one by one.
  uint32_t writerOf(uint32_t config) {
    uint32_t token = 0;
    EXPECT_EQ(VyrStorage_getConfigUIInMemoryStorageWriterToken(config, &token, &errorText), 0) << text(errorText);
    return token;
  }
  uint32_t sourceOf(uint32_t config) {
    uint32_t token = 0;
    EXPECT_EQ(VyrStorage_getConfigUISourceStorageSessionToken(config, &token, &errorText), 0) << text(errorText);
    return token;
  }
  // Takes a source GUID and returns the copy's. A test that wants a refusal passes the code it
  // expects.
  std::string inMemory(uint32_t config, const std::string& source, int32_t expected = 0) {
    // The export takes the handle itself and not its address, so a handle has to exist beforehand
    // for the answer to be read back from it.
    LStrHandle out = str("");
    EXPECT_EQ(VyrStorage_getMatchingInMemorySessionObjectGUID(config, str(source), out, &errorText), expected);
    return text(out);
  }
  // The opposite direction: a copy's GUID in, the source's out. An object without a match is no
  // error: the code is 0, found is 0 and the text is kNull.
  std::string inSource(uint32_t config, const std::string& object, uint32_t& found) {
    LStrHandle out = str("");
    EXPECT_EQ(VyrStorage_getMatchingSourceSessionObjectGUID(config, str(object), out, &found, &errorText), 0)
        << text(errorText);
    return text(out);
  }
  // Type 0 asks for the source's URL and type 1 for the in-memory store's; other types are a way
  // to test the refusal.
  std::string url(uint32_t config, uint32_t type, int32_t expected = 0) {
    LStrHandle out = str("");
    EXPECT_EQ(VyrStorage_getConfigUISessionURL(config, type, out, &errorText), expected);
    return text(out);
  }
  void setValue(uint32_t writer, const std::string& object, double value) {
    EXPECT_EQ(VyrStorage_setAttributeF64(writer, str(object), kValue, value, &errorText), 0) << text(errorText);
  }

 private:
  std::vector<uint32_t> configs_;
};

TEST_F(ConfigUISessions, EditsShowThroughTheInMemoryWriterAndReachTheSourceOnlyWhenSaved) {
  StoreFile store;
  const uint32_t config = open(store);
  const uint32_t memoryWriter = writerOf(config), source = sourceOf(config);
  const std::string beta = inMemory(config, kBeta), alpha = inMemory(config, kAlpha);
  ASSERT_EQ(beta.size(), 36u);
  EXPECT_NE(beta, kBeta) << "the copy's GUIDs are its own";
  EXPECT_EQ(f64(memoryWriter, beta, kValue), 2.5);

  // Both objects are edited so that a save of one can be told from a save of all: after the first
  // save the source must hold 9 for Beta and still 1 for alpha.
  setValue(memoryWriter, beta, 9);
  setValue(memoryWriter, alpha, 4);
  EXPECT_EQ(f64(memoryWriter, beta, kValue), 9);
  EXPECT_EQ(f64(source, kBeta, kValue), 2.5) << "not saved yet";

  // One object: only it reaches the source, under its own GUID there.
  LStrHandle saved = str("");
  // The object is named by its GUID in the copy, while the answer is its GUID in the source.
  ASSERT_EQ(VyrStorage_saveConfigUISessionChanges(config, str(beta), saved, &errorText), 0) << text(errorText);
  EXPECT_EQ(text(saved), kBeta);
  // Opened after the save, so the check does not hang on what the older source session sees.
  const uint32_t fresh = session(store);
  EXPECT_EQ(f64(fresh, kBeta, kValue), 9);
  EXPECT_EQ(f64(fresh, kAlpha, kValue), 1);

  // Then all.
  ASSERT_EQ(VyrStorage_saveAllConfigUISessionChanges(config, &errorText), 0) << text(errorText);
  EXPECT_EQ(f64(session(store), kAlpha, kValue), 4);

  // A revert drops what was not saved.
  setValue(memoryWriter, beta, 11);
  ASSERT_EQ(VyrStorage_revertConfigUISessionChanges(config, &errorText), 0) << text(errorText);
  // Back to 9 and not to the seeded 2.5: the 9 was saved, the 11 was not.
  EXPECT_EQ(f64(memoryWriter, beta, kValue), 9);
  // Callers can therefore go on using the GUIDs they looked up before the revert.
  EXPECT_EQ(inMemory(config, kBeta), beta) << "a matched object keeps its GUID";

  // An object the copy lacks cannot be saved.
  EXPECT_EQ(VyrStorage_saveConfigUISessionChanges(config, str(kBeta), str(""), &errorText), kErrorStoredObjectNotFound);
}

TEST_F(ConfigUISessions, TheMatchGoesBothWaysAndANewObjectGetsOneWhenSaved) {
  StoreFile store;
  const uint32_t config = open(store);
  const uint32_t memoryWriter = writerOf(config);
  const std::string beta = inMemory(config, kBeta), rack = inMemory(config, kRack);
  // Starts at a value that is neither 0 nor 1, so the answer must have been written by the call.
  uint32_t found = 7;
  EXPECT_EQ(inSource(config, beta, found), kBeta);
  EXPECT_EQ(found, 1u);
  // Only the code matters here; inMemory checks it against the expected one.
  inMemory(config, kMissing, kErrorStoredObjectNotFound);

  // The second GUID text goes first: the parent, then the class.
  LStrHandle made = str("");
  // The parent is given by its GUID in the copy, and made receives the new object's GUID there.
  ASSERT_EQ(VyrStorage_createNewObject(config, str(multifunctionClass()), str(rack), kDeviceClass, 0, 1, made,
                                       &errorText),
            0)
      << text(errorText);
  const std::string device = text(made);
  LStrHandle* parent = outString();
  // Asked through the in-memory writer, since the new object exists only in the copy so far.
  ASSERT_EQ(VyrStorage_getParentObjectGUID(memoryWriter, str(device), parent, &errorText), 0) << text(errorText);
  EXPECT_EQ(text(*parent), rack);
  LStrHandle* classID = outString();
  ASSERT_EQ(VyrStorage_getClassIDFromGUID(memoryWriter, str(device), classID, &errorText), 0);
  EXPECT_EQ(text(*classID), multifunctionClass());
  found = 7;
  EXPECT_EQ(inSource(config, device, found), kNull);
  EXPECT_EQ(found, 0u) << "not in the source yet";

  LStrHandle saved = str("");
  // Saving creates the object in the source and so its match: the GUID handed back is the one
  // inSource then finds, and inMemory leads from it back to the device.
  ASSERT_EQ(VyrStorage_saveConfigUISessionChanges(config, str(device), saved, &errorText), 0) << text(errorText);
  EXPECT_EQ(inSource(config, device, found), text(saved));
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(inMemory(config, text(saved)), device);
  LStrHandle* savedParent = outString();
  ASSERT_EQ(VyrStorage_getParentObjectGUID(session(store), saved, savedParent, &errorText), 0) << text(errorText);
  EXPECT_EQ(text(*savedParent), kRack) << "its parent as the source knows it";

  // A class of another storage class, and one the catalogue lacks: refused.
  EXPECT_EQ(VyrStorage_createNewObject(config, str(multifunctionClass()), str(kNull), 5, 0, 0, str(""), &errorText),
            kErrorDeviceClassKind);
  // The storage class is right this time, so only the unknown class ID can be the reason for the
  // refusal.
  EXPECT_EQ(VyrStorage_createNewObject(config, str(kMissing), str(kNull), kDeviceClass, 0, 0, str(""), &errorText),
            kErrorDeviceClassNotFound);

  // Deleted from the source at once; its copy loses the match.
  ASSERT_EQ(VyrStorage_deleteObjectFromSourceStorage(config, str(kBeta), &errorText), 0) << text(errorText);
  // No save is called in between: a session opened now already misses the object. The query serves
  // only for its code.
  EXPECT_EQ(VyrStorage_isObjectSimulated(session(store), str(kBeta), &found, &errorText), kErrorStoredObjectNotFound);
  EXPECT_EQ(inSource(config, beta, found), kNull);
  EXPECT_EQ(found, 0u);
}

TEST_F(ConfigUISessions, BothURLsAndTheInMemoryStoreOpensAsASession) {
  StoreFile store;
  const uint32_t config = open(store);
  EXPECT_EQ(url(config, 0), "127.0.0.1:INIFILESTORAGE=" + store.path().string());
  const std::string memory = url(config, 1);
  EXPECT_TRUE(memory.starts_with("127.0.0.1:MEMORYSTORAGE=")) << memory;
  uint32_t opened = 0;
  ASSERT_EQ(VyrStorage_getSession(str(memory), &opened, &errorText), 0) << text(errorText);
  // The in-memory store knows the object by the copy's GUID, so the source's is translated first.
  EXPECT_EQ(f64(opened, inMemory(config, kBeta), kValue), 2.5);
  // This token was not recorded by the fixture, so the test releases it itself.
  VyrStorage_releaseSession(opened, nullptr);
  EXPECT_EQ(url(config, 2, kErrorValueNotSupported), "") << "nothing written";
  EXPECT_NE(text(errorText).find("-200"), std::string::npos) << text(errorText);
}

TEST_F(ConfigUISessions, TheTedsRefreshCopiesTheNamedChannelsVirtualTedsFromTheSource) {
  // Adds a device with two lists paired by position: 0x7F01 names the channels and 0x7F02 holds
  // their sheets, so ai0 has 0a0b and ai1 has 0c0d.
  StoreFile store(std::string(kSeed) +
                  "\n[Device Dev7]\nGUID = {11111111-0000-4000-8000-000000000007}\n"
                  "Value.0x7F01 = String[] \"ai0\", \"ai1\"\nValue.0x7F02 = String[] \"0a0b\", \"0c0d\"\n");
  const std::string dev7 = "11111111-0000-4000-8000-000000000007";
  const uint32_t config = open(store);
  const uint32_t memoryWriter = writerOf(config);
  // The source's sheet of ai0 changes after the copy was made; ai1's is dropped.
  const uint32_t sourceWriter = writer(session(store));
  // Both lists are shortened together to keep names and sheets paired.
  ASSERT_EQ(VyrStorage_setAttribute1DString(sourceWriter, str(dev7), 0x7F01, strings({"ai0"}), &errorText), 0);
  ASSERT_EQ(VyrStorage_setAttribute1DString(sourceWriter, str(dev7), 0x7F02, strings({"ffee"}), &errorText), 0);
  ASSERT_EQ(VyrStorage_save(sourceWriter, &errorText), 0) << text(errorText);
  const std::string copy = inMemory(config, dev7);
  // Each call reads into a new output slot, so an earlier result cannot pass for a later one.
  auto sheets = [&] {
    LStrArrayHandle* out = outStrings();
    EXPECT_EQ(VyrStorage_getAttribute1DString(memoryWriter, str(copy), 0x7F02, out, &errorText), 0) << text(errorText);
    return texts(*out);
  };
  // The source's save alone does not touch the copy; only the refresh below brings the change in.
  EXPECT_EQ(sheets(), (std::vector<std::string>{"0a0b", "0c0d"}));
  // Both channels are named though the source now has only ai0. The copy must end with the single
  // sheet ffee, without keeping ai1's old 0c0d.
  ASSERT_EQ(VyrStorage_updateHardwareTedsInfo(config, str("Dev7/ai0, Dev7/ai1"), &errorText), 0) << text(errorText);
  EXPECT_EQ(sheets(), (std::vector<std::string>{"ffee"}));
  EXPECT_EQ(VyrStorage_updateHardwareTedsInfo(config, str("Dev99/ai0"), &errorText), kErrorDeviceNotFound);
}

TEST_F(ConfigUISessions, AReleaseWithdrawsTheSessionAndTheTokensItIssued) {
  StoreFile store;
  const uint32_t config = open(store);
  const uint32_t memoryWriter = writerOf(config), source = sourceOf(config);
  EXPECT_EQ(VyrStorage_releaseConfigUISession(config), 0);
  // Forgotten here so that tear-down does not release it again.
  releasedConfig(config);
  EXPECT_EQ(VyrStorage_releaseConfigUISession(config), kErrorNoSuchToken);
  // The writer token was never released by itself; it became unknown with its session. The source
  // token below must behave the same.
  EXPECT_EQ(VyrStorage_save(memoryWriter, &errorText), kErrorNoSuchToken);
  uint32_t simulated = 0;
  EXPECT_EQ(VyrStorage_isObjectSimulated(source, str(kBeta), &simulated, &errorText), kErrorNoSuchToken);
  // A refused call leaves the output as it was, hence the marker value.
  uint32_t kept = 1234;
  EXPECT_EQ(VyrStorage_getConfigUIInMemoryStorageWriterToken(config, &kept, &errorText), kErrorNoSuchToken);
  EXPECT_EQ(kept, 1234u);
  EXPECT_EQ(VyrStorage_saveAllConfigUISessionChanges(config, &errorText), kErrorNoSuchToken);
  EXPECT_FALSE(text(errorText).empty());
}

TEST_F(ConfigUISessions, AStoreThatCannotBeOpenedLeavesNoSessionAlive) {
  // Counts are compared before and after, not with zero, so tokens that are live for other reasons
  // do not matter. All three managers are watched because a configuration session also hands out a
  // writer and a source session token.
  const size_t writers = nQZMS100::nStorageTokenManagers::getSessionWriterTokenManager()->issuedTokens().size();
  const size_t sessions = nQZMS100::nStorageTokenManagers::getSessionTokenManager()->issuedTokens().size();
  const size_t configs = nQZMS100::nStorageTokenManagers::getConfigUISessionTokenManager()->issuedTokens().size();
  uint32_t token = 77;
  EXPECT_EQ(VyrStorage_getConfigUISession("faraway:INIFILESTORAGE=C:\\x.ini", 0, &token),
            kErrorRemoteTargetNotSupported);
  EXPECT_EQ(token, 77u);
  EXPECT_EQ(nQZMS100::nStorageTokenManagers::getSessionWriterTokenManager()->issuedTokens().size(), writers);
  EXPECT_EQ(nQZMS100::nStorageTokenManagers::getSessionTokenManager()->issuedTokens().size(), sessions);
  EXPECT_EQ(nQZMS100::nStorageTokenManagers::getConfigUISessionTokenManager()->issuedTokens().size(), configs);
  // A null URL is the default store's.
  ASSERT_EQ(VyrStorage_getConfigUISession(nullptr, 0, &token), 0);
  // The default store has no URL of its own to report: the text comes back empty.
  EXPECT_EQ(url(token, 0), "");
  // Opened without the fixture's open, so it has to be released here.
  EXPECT_EQ(VyrStorage_releaseConfigUISession(token), 0);
}

}  // namespace
