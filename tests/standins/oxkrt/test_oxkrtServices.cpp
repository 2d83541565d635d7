// The host run-time's services other than memory: text, paths, refnum
// sessions, clean-up procedures, settings, variants, events and classes, and
// the module variants that lack the functions older hosts lack.
#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include <qzstatus/statusCodes.h>

#include "oxkrtTestSupport.h"

namespace {

using namespace oxkrtTest;
using namespace oxkrtTesting;

// A host string constant in static storage, as callers pass fixed names: not a
// handle of the memory manager, but readable all the same.
struct tConstantString {
  // Same layout as a host string: a 4-byte length, then the text. The length leaves out the
  // terminating zero that the literal adds.
  int32_t cnt;
  char str[8];
};
tConstantString kQzvyr = {5, "QZVYR"};
tConstantString kTask = {4, "Task"};
// A handle is a pointer to a pointer to the block, so the block pointers need storage of their
// own. Being static, they keep the handles valid for the whole run.
LStr* kQzvyrBlock = reinterpret_cast<LStr*>(&kQzvyr);
LStr* kTaskBlock = reinterpret_cast<LStr*>(&kTask);
const LStrHandle kQzvyrHandle = &kQzvyrBlock;
const LStrHandle kTaskHandle = &kTaskBlock;

// --- Text ---

TEST_F(HostTest, PascalStringsCompareByBytesThenLength) {
  struct Case {
    const char *a, *b;
    int sign;
  };
  // Bytes compare as unsigned values, without regard to letters: "ABC" comes before "abc" because
  // 0x41 is less than 0x61, and 0xff comes after "a", which a signed comparison would turn round.
  const Case kCases[] = {{"", "", 0},       {"abc", "abc", 0}, {"abc", "abd", -1}, {"ab", "abc", -1},
                         {"b", "abc", 1},   {"ABC", "abc", -1}, {"\xff", "a", 1}};
  for (const auto& c : kCases) {
    std::string a = lengthPrefixed(c.a), b = lengthPrefixed(c.b);
    int r = PStrCmp(asPStr(a), asPStr(b));
    // Reduces the result to -1, 0 or 1, so the test relies on its sign and not on its size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  std::string empty = lengthPrefixed("");
  // A null string compares as an empty one.
  EXPECT_EQ(PStrCmp(nullptr, asPStr(empty)), 0);
  EXPECT_EQ(StrLen(reinterpret_cast<ConstCStr>("hello")), 5);
  EXPECT_EQ(StrLen(nullptr), 0);
}

TEST_F(HostTest, LanguageAndVersionAreSettable) {
  // Room for the length byte and the 255 characters it can count at most.
  uint8_t buffer[256] = {};
  ASSERT_EQ(GetLangStr(buffer), 0);
  std::string english = lengthPrefixed("English");
  EXPECT_EQ(PStrCmp(buffer, asPStr(english)), 0);
  setLanguage("Japanese");
  ASSERT_EQ(GetLangStr(buffer), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), "Japanese");
  EXPECT_EQ(GetLangStr(nullptr), kHostArgumentError);

  // The data export holds the address of the version text.
  auto version = reinterpret_cast<const char* const*>(GetProcAddress(module(), "gOXKRTVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(*version, "26.1.0");
  setVersionText("21.0.1");
  // Read through the same exported pointer, so a changed version is seen without looking the
  // export up again.
  EXPECT_STREQ(*version, "21.0.1");
}

// --- Paths ---

TEST_F(HostTest, PathsRoundTripAndRefuseDestroyedOnes) {
  // Given null, FNotAPath makes a new path, which has to be destroyed; given a live one, as
  // further down, it empties that path and returns it.
  Path path = FNotAPath(nullptr);
  ASSERT_NE(path, nullptr);
  LStrHandle out = nullptr;
  ASSERT_EQ(FPathToDSString(path, &out), 0);
  EXPECT_EQ(text(out), "") << "not-a-path gives the empty text";

  LStrHandle in = hostString("C:\\data\\store.ini");
  // A copy of the variable, since the call may store a different path in it. Comparing it with
  // `path` shows that it did not.
  Path filled = path;
  ASSERT_EQ(FStringToPath(in, &filled), 0);
  EXPECT_EQ(filled, path) << "a live path is filled in place";
  LStrHandle same = out;
  ASSERT_EQ(FPathToFileSystemDSString(path, &out), 0);
  EXPECT_EQ(out, same) << "an existing handle is resized, not replaced";
  EXPECT_EQ(text(out), "C:\\data\\store.ini");

  setApplicationPath("C:\\Program Files\\Host");
  ASSERT_EQ(FAppPath(path), 0);
  ASSERT_EQ(FPathToDSString(path, &out), 0);
  EXPECT_EQ(text(out), "C:\\Program Files\\Host");
  EXPECT_EQ(FNotAPath(path), path);
  ASSERT_EQ(FPathToDSString(path, &out), 0);
  EXPECT_EQ(text(out), "");

  // FDestroyPath sets its variable to null, so a copy is needed to try the destroyed path again.
  Path stale = path;
  EXPECT_EQ(FDestroyPath(&path), 0);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(FDestroyPath(&path), 0) << "a null path is nothing to destroy";
  EXPECT_EQ(FDestroyPath(&stale), kHostArgumentError);
  EXPECT_EQ(FAppPath(stale), kHostArgumentError);
  EXPECT_EQ(FPathToDSString(stale, &out), kHostArgumentError);
  // Null is the refusal here. A destroyed path is not taken for a null one, which would have given
  // a new path.
  EXPECT_EQ(FNotAPath(stale), nullptr);
  EXPECT_EQ(FPathToDSString(nullptr, &out), kHostArgumentError);

  // A variable holding no live path gets a new one.
  Path made = stale;
  ASSERT_EQ(FStringToPath(in, &made), 0);
  // The path is valid this time, so it is the missing place for the text that is refused.
  EXPECT_EQ(FPathToDSString(made, nullptr), kHostArgumentError);
  EXPECT_EQ(FDestroyPath(&made), 0);
  dispose(in);
  dispose(out);
}

TEST_F(HostTest, ApplicationPathDefaultsToTheProgramFolder) {
  Path path = FNotAPath(nullptr);
  ASSERT_EQ(FAppPath(path), 0);
  LStrHandle out = nullptr;
  ASSERT_EQ(FPathToDSString(path, &out), 0);
  char program[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string folder = text(out);
  // An empty folder would pass the next check, since each string begins with the empty one.
  EXPECT_FALSE(folder.empty());
  // Searching backwards from position 0 can match there and nowhere else, so 0 means that the
  // program's path begins with the folder.
  EXPECT_EQ(std::string(program).rfind(folder, 0), 0u) << program << " in " << folder;
  EXPECT_EQ(FDestroyPath(&path), 0);
  dispose(out);
}

// --- Refnum sessions ---

int32_t registerKind4(LStrHandle name, void* session, uint64_t refObjPtr, const char* library = "qzoxkaiu.*",
                      const char* destroyProc = "VyrAutoDestroyTask") {
  LStrHandle typeLibrary = hostString("Types.udr");
  // refObjPtr decides which refnum gets the session: the value of a live refnum attaches it to
  // that one, while an unknown value such as 0x2000 makes a new refnum. The result is the refnum,
  // or a negative number on a refusal.
  int32_t result = UDRegisterSesnKind4(name, session, typeLibrary, kTaskHandle, 21, refObjPtr, 2, library, 1,
                                       "VyrAutoCreateTask", "VyrAutoCreateSessionWithOXKContext", destroyProc,
                                       "VyrRegisterEvent", "VyrUnregisterEvent", 0);
  // The host must have copied the text by now, for the recorded registrations are read after this
  // handle is gone.
  dispose(typeLibrary);
  return result;
}

void* sessionOf(RefnumCookie cookie, MgErr* result = nullptr) {
  // Starts as something other than null, so a null result shows that the host wrote it, also when
  // it refused the refnum.
  void* session = reinterpret_cast<void*>(1);
  MgErr r = UDCookieToSesn(cookie, &session);
  if (result) *result = r;
  return session;
}

std::string nameOf(RefnumCookie cookie) {
  LStrHandle name = nullptr;
  // Keeps a refused refnum apart from one whose name is empty.
  if (UDCookieToName(cookie, &name) != 0) return "<refused>";
  std::string out = text(name);
  dispose(name);
  return out;
}

TEST_F(HostTest, RefnumHeldByTheProgramGetsAndLosesItsSession) {
  long refnums = liveRefnumCount();
  RefnumCookie cookie = newRefnum(" MyTask ");
  MgErr result;
  EXPECT_EQ(sessionOf(cookie, &result), nullptr);
  EXPECT_EQ(result, 0) << "a named refnum without a session is no error";
  EXPECT_EQ(nameOf(cookie), " MyTask ");

  int task = 0, other = 0;
  LStrHandle name = hostString("MyTask");
  // Registers under "MyTask" while the refnum was made as " MyTask ", so the later checks can tell
  // which of the two names the host keeps.
  EXPECT_EQ(registerKind4(name, &task, cookie), int32_t(cookie));
  EXPECT_EQ(sessionOf(cookie), &task);
  EXPECT_EQ(nameOf(cookie), " MyTask ") << "the refnum keeps the program's name";
  // The refused second registration must leave the first session in place, as the next line
  // checks.
  EXPECT_LT(registerKind4(name, &other, cookie), 0) << "one session at a time";
  EXPECT_EQ(sessionOf(cookie), &task);

  // Takes the session away and leaves the refnum, because the program made it and not the
  // registration. The next test shows the opposite case.
  EXPECT_EQ(UDUnregisterSesn(cookie), 0);
  EXPECT_EQ(sessionOf(cookie, &result), nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(nameOf(cookie), " MyTask ");
  EXPECT_LT(UDUnregisterSesn(cookie), 0) << "nothing left to unregister";
  // The refnum made at the start is still alive, without a session, so a new one could be
  // registered on it.
  EXPECT_EQ(liveRefnumCount(), refnums + 1);
  dispose(name);
}

TEST_F(HostTest, RegistrationByReferenceMakesARefnumThatUnregistrationRemoves) {
  // Not the value of a live refnum, so the registration has to make one and tie it to this
  // reference.
  const uint64_t refObjPtr = 0x00007FF012345678ull;
  int task = 0;
  LStrHandle name = hostString("_unnamedTask<0>");
  int32_t cookie = UDRegisterSesn(name, &task, kQzvyrHandle, kTaskHandle, refObjPtr, 3, "qzoxkaiu.*", 1,
                                  "VyrAutoCreateTask", "VyrAutoDestroyTask");
  ASSERT_GT(cookie, 0);
  EXPECT_EQ(cookieForRefObjPtr(refObjPtr), RefnumCookie(cookie));
  EXPECT_EQ(sessionOf(cookie), &task);
  EXPECT_EQ(nameOf(cookie), "_unnamedTask<0>");
  // The reference already has a session, so the same registration a second time is refused.
  EXPECT_LT(UDRegisterSesn(name, &task, kQzvyrHandle, kTaskHandle, refObjPtr, 3, "", 1, "", ""), 0);

  // Unregistration goes by the reference, not by the refnum that the registration returned.
  EXPECT_EQ(UDUnregisterSesn(refObjPtr), 0);
  MgErr result;
  EXPECT_EQ(sessionOf(cookie, &result), nullptr);
  EXPECT_LT(result, 0) << "the refnum is gone";
  EXPECT_EQ(nameOf(cookie), "<refused>");
  EXPECT_EQ(cookieForRefObjPtr(refObjPtr), 0u);
  EXPECT_LT(UDUnregisterSesn(refObjPtr), 0);
  EXPECT_LT(UDUnregisterSesn(0), 0);
  EXPECT_EQ(UDCookieToSesn(cookie, nullptr), kHostArgumentError);

  auto unregistrations = sessionUnregistrations();
  // Refused attempts are recorded too: the one that succeeded, its repetition and the one for
  // reference 0.
  ASSERT_EQ(unregistrations.size(), 3u);
  EXPECT_EQ(unregistrations[0].refObjPtr, refObjPtr);
  EXPECT_EQ(unregistrations[0].result, 0);
  dispose(name);
}

TEST_F(HostTest, RegistrationsAreRecordedWithTheirArguments) {
  int task = 0;
  LStrHandle name = hostString("T");
  // One refnum for each registration, because a refnum takes one session at a time.
  RefnumCookie a = newRefnum("a"), b = newRefnum("b"), c = newRefnum("c");
  UDRegisterSesn(name, &task, kQzvyrHandle, kTaskHandle, a, 2, "qzoxkaiu.*", 1, "VyrAutoCreateTask",
                 "VyrAutoDestroyTask");
  UDRegisterSesnKind(name, &task, kQzvyrHandle, kTaskHandle, 21, b, 3, "qzoxkaiu.*", 1, "VyrAutoCreateTask",
                     "VyrAutoDestroyTask");
  registerKind4(name, &task, c);
  auto calls = sessionRegistrations();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, "UDRegisterSesn");
  // UDRegisterSesn has no argument for a kind, so it is recorded as 0; the two other functions
  // pass 21.
  EXPECT_EQ(calls[0].kind, 0);
  EXPECT_EQ(calls[0].className, "QZVYR");
  EXPECT_EQ(calls[1].function, "UDRegisterSesnKind");
  EXPECT_EQ(calls[1].kind, 21);
  EXPECT_EQ(calls[1].mode, 3);
  // Only the Kind4 function takes a procedure that creates with a context, so the field is empty
  // for the others.
  EXPECT_EQ(calls[1].createWithContextProc, "");
  EXPECT_EQ(calls[2].function, "UDRegisterSesnKind4");
  // For the Kind4 function the third argument names the type library, and className holds that
  // instead of the class.
  EXPECT_EQ(calls[2].className, "Types.udr");
  EXPECT_EQ(calls[2].createWithContextProc, "VyrAutoCreateSessionWithOXKContext");
  EXPECT_EQ(calls[2].unregisterEventProc, "VyrUnregisterEvent");
  for (const auto& call : calls) {
    EXPECT_EQ(call.name, "T");
    EXPECT_EQ(call.typeName, "Task");
    EXPECT_EQ(call.library, "qzoxkaiu.*");
    EXPECT_EQ(call.destroyProc, "VyrAutoDestroyTask");
    EXPECT_EQ(call.session, &task);
    EXPECT_GT(call.result, 0);
  }

  long refnums = liveRefnumCount();
  // A scripted result other than 0 is returned in place of the registration, so no refnum comes
  // into being. Setting 0 restores the normal behaviour.
  setRegistrationResult(-7);
  EXPECT_EQ(registerKind4(name, &task, 0x1000), -7);
  EXPECT_EQ(liveRefnumCount(), refnums);
  setRegistrationResult(0);
  EXPECT_LT(registerKind4(name, nullptr, 0x1000), 0) << "no session, no registration";
  dispose(name);
}

TEST_F(HostTest, RefnumCleanupRunsTheDestroyProcedureByExport) {
  // The destroy procedure is found by name in the library the pattern names;
  // here the host's own DSDisposePtr disposes of a pointer-block session.
  UPtr session = DSNewPClr(32);
  LStrHandle name = hostString("Block");
  int32_t cookie = registerKind4(name, session, 0x2000, "oxkrt.*", "DSDisposePtr");
  ASSERT_GT(cookie, 0);
  int32_t procedureResult = -99;
  EXPECT_EQ(runRefnumCleanup(cookie, &procedureResult), 0);
  EXPECT_EQ(procedureResult, 0);
  // A clean-up that ran takes the refnum with it, so running it a second time is an invalid refnum
  // rather than a missing procedure.
  EXPECT_EQ(sessionOf(cookie), nullptr);
  EXPECT_EQ(runRefnumCleanup(cookie, &procedureResult), kHostInvalidRefnum);

  int task = 0;
  // The library is found but the procedure in it is not. The session points at a local variable,
  // so it matters that nothing tries to free it.
  cookie = registerKind4(name, &task, 0x2001, "oxkrt.*", "NoSuchProcedure");
  EXPECT_EQ(runRefnumCleanup(cookie, nullptr), kHostNotFound);
  EXPECT_EQ(sessionOf(cookie), &task) << "a clean-up that did not run leaves the session";
  // Now the pattern leads to a module that is not loaded, and the result is the same as for a
  // missing procedure.
  mapLibraryPattern("oxkrt.*", "notLoaded.dll");
  EXPECT_EQ(runRefnumCleanup(cookie, nullptr), kHostNotFound);
  // The session stayed registered after both failures, so the test removes it itself, by its
  // reference.
  EXPECT_EQ(UDUnregisterSesn(0x2001), 0);
  dispose(name);
}

// --- Clean-up procedures ---

std::atomic<uintptr_t> gCleanupArgument{0};
std::atomic<int> gCleanupRuns{0};
std::thread::id gCleanupThread;

int32_t recordCleanup(uintptr_t argument) {
  gCleanupArgument = argument;
  gCleanupThread = std::this_thread::get_id();
  ++gCleanupRuns;
  // An arbitrary value that the tests expect back as the result of the last procedure.
  return 42;
}

TEST_F(HostTest, CleanupProceduresRunOnAnotherThread) {
  gCleanupRuns = 0;
  ASSERT_EQ(RTSetCleanupProc(recordCleanup, 7, 6), 0);
  EXPECT_EQ(cleanupProcedureCount(), 1);
  int32_t last = 0;
  EXPECT_EQ(runCleanupProcedures(&last), 1);
  EXPECT_EQ(last, 42);
  EXPECT_EQ(gCleanupArgument, 7u);
  EXPECT_NE(gCleanupThread, std::this_thread::get_id());

  // Each program thread has its own; clearing one leaves the other.
  std::thread([] { RTSetCleanupProc(recordCleanup, 9, 6); }).join();
  // The first procedure still counts after it has run, and the second although the thread that
  // registered it has ended. Registrations go when they are cleared.
  EXPECT_EQ(cleanupProcedureCount(), 2);
  // A null procedure clears the registration of the calling thread, here the one with argument 7.
  EXPECT_EQ(RTSetCleanupProc(nullptr, 0, 6), 0);
  EXPECT_EQ(cleanupProcedureCount(), 1);
  EXPECT_EQ(runCleanupProcedures(nullptr), 1);
  // The other thread's procedure is the one that ran, which shows that the right registration was
  // cleared.
  EXPECT_EQ(gCleanupArgument, 9u);

  setCleanupRegistrationResult(5);
  EXPECT_EQ(RTSetCleanupProc(recordCleanup, 1, 6), 5);
  // The refused registration added nothing.
  EXPECT_EQ(cleanupProcedureCount(), 1);
  auto calls = cleanupCalls();
  // The registrations with 7 and 9, the clearing and the refused one, in the order they were made.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2].procedure, nullptr);
  EXPECT_EQ(calls[3].result, 5);
  EXPECT_EQ(calls[3].mode, 6);
  EXPECT_EQ(gCleanupRuns, 2);
}

TEST_F(HostTest, CleanupRunWaitsForARegistration) {
  // As a user aborting a program that is blocked: the run starts first and
  // fires once the program has registered its procedure.
  ASSERT_EQ(cleanupProcedureCount(), 0);
  // Returns without waiting for the run, so the program thread can be started after it.
  // joinCleanupRun collects the result.
  runCleanupProceduresWhenRegistered(20000);
  std::thread program([] { RTSetCleanupProc(recordCleanup, 11, 6); });
  // The thread has registered and ended by now; the run still finds its procedure, as
  // registrations outlast their thread.
  program.join();
  int32_t last = 0;
  EXPECT_EQ(joinCleanupRun(&last), 1);
  EXPECT_EQ(last, 42);
}

// --- Settings ---

MgErr readSetting(TargetAppRef target, const std::string& key, std::string* value,
                  uint32_t typeCode = kHostTypeCodeLStr) {
  LStrHandle h = nullptr;
  std::string k = lengthPrefixed(key);
  MgErr result = TargetAppGetConfigSettings(target, typeCode, asPStr(k), &h);
  // A handle comes back when the setting was found, and the caller has to dispose of it. On a
  // failure without one, *value keeps its earlier text.
  if (h) {
    *value = text(h);
    dispose(h);
  }
  return result;
}

TEST_F(HostTest, SettingsPerApplicationReference) {
  const std::string key = "QZ-Vyrex.ApplicationStorageFile";
  std::string value;
  EXPECT_EQ(readSetting(0, key, &value), kHostNotFound);
  // Reference 0 is known from the start and merely lacks the key, while 5 does not exist until a
  // setting is made for it. The two errors keep these cases apart.
  EXPECT_EQ(readSetting(5, key, &value), kHostNoSuchTarget);
  setConfigSetting(0, key, "C:\\store.ini");
  setConfigSetting(5, key, "rel\\store.ini");
  ASSERT_EQ(readSetting(0, key, &value), 0);
  EXPECT_EQ(value, "C:\\store.ini");
  ASSERT_EQ(readSetting(5, key, &value), 0);
  EXPECT_EQ(value, "rel\\store.ini");
  // The key is set at this point, so it is the type code that is refused.
  EXPECT_EQ(readSetting(0, key, &value, 0x4C537472u), kHostArgumentError) << "only \"LStr\" settings";
  // Reference 5 exists by now, so a key it lacks is reported as not found.
  EXPECT_EQ(readSetting(5, "QZ-Vyrex.OfflineStorage", &value), kHostNotFound);

  // Scripts the result for a single key. It gives this error although reference 0 exists, as the
  // next key shows.
  setConfigSettingResult(0, "QZ-Vyrex.OfflineStorage", kHostNoSuchTarget);
  EXPECT_EQ(readSetting(0, "QZ-Vyrex.OfflineStorage", &value), kHostNoSuchTarget);
  removeConfigSetting(0, key);
  EXPECT_EQ(readSetting(0, key, &value), kHostNotFound);

  LStrHandle url = nullptr;
  ASSERT_EQ(TargetURL(0, &url), 0);
  EXPECT_EQ(text(url), "localhost");
  setTargetURL(5, "192.168.0.7");
  // url still holds the first handle, which the call fills again, so one disposal at the end is
  // enough.
  ASSERT_EQ(TargetURL(5, &url), 0);
  EXPECT_EQ(text(url), "192.168.0.7");
  EXPECT_LT(TargetURL(6, &url), 0);
  EXPECT_EQ(TargetURL(0, nullptr), kHostArgumentError);
  dispose(url);
}

// --- Variants ---

TEST_F(HostTest, VariantAttributes) {
  long variants = liveVariantCount();
  OxkVariant variant = nullptr;
  const std::string id = lengthPrefixed("id"), n = lengthPrefixed("n"), absent = lengthPrefixed("targetAppRef");
  uint32_t value = 0;
  // A null slot reads as a variant without attributes, not as a bad argument.
  EXPECT_EQ(OxkVariantPStrGetUI32Attr(&variant, asPStr(id), &value), kHostAttributeAbsent);
  ASSERT_EQ(OxkVariantPStrSetUI32Attr(&variant, asPStr(id), 17), 0);
  ASSERT_NE(variant, nullptr) << "setting on a null slot makes the variant";
  EXPECT_EQ(liveVariantCount(), variants + 1);
  EXPECT_EQ(OxkVariantPStrGetUI32Attr(&variant, asPStr(id), &value), 0);
  EXPECT_EQ(value, 17u);
  EXPECT_EQ(OxkVariantPStrGetUI32Attr(&variant, asPStr(absent), &value), kHostAttributeAbsent);

  LStrHandle label = hostString("Dev1/ai0");
  // Kept for comparison: a second attribute must go into the same variant and not make another.
  OxkVariant same = variant;
  ASSERT_EQ(OxkVariantPStrSetStringAttr(&variant, asPStr(n), label), 0);
  EXPECT_EQ(variant, same);
  // Disposed of before the attribute is read back, so the text can come only from a copy the host
  // made.
  dispose(label);
  LStrHandle got = nullptr;
  ASSERT_EQ(OxkVariantPStrGetStringAttr(&variant, asPStr(n), &got), 0);
  EXPECT_EQ(text(got), "Dev1/ai0") << "the host keeps its own copy";
  // The attribute exists but holds a string. That is a different error from an absent one, and the
  // same goes for reading a number as a string.
  EXPECT_EQ(OxkVariantPStrGetUI32Attr(&variant, asPStr(n), &value), kHostTypeMismatch);
  EXPECT_EQ(OxkVariantPStrGetStringAttr(&variant, asPStr(id), &got), kHostTypeMismatch);
  dispose(got);

  disposeVariant(variant);
  EXPECT_EQ(liveVariantCount(), variants);
  // The variable still holds the address of the disposed variant, which is refused for reading and
  // writing alike, whereas a null slot would have been given a new variant.
  EXPECT_EQ(OxkVariantPStrGetUI32Attr(&variant, asPStr(id), &value), kHostArgumentError);
  EXPECT_EQ(OxkVariantPStrSetUI32Attr(&variant, asPStr(id), 1), kHostArgumentError);
  EXPECT_EQ(OxkVariantPStrSetUI32Attr(nullptr, asPStr(id), 1), kHostArgumentError);
}

// --- Events and classes ---

TEST_F(HostTest, EventsAreRecordedWithTheirData) {
  int task = 0;
  LStrHandle source = hostString("VyrRead");
  // Laid out as the host's error cluster: a status byte, the code at the next 4-byte boundary,
  // then the source's handle.
  struct {
    uint8_t status;
    int32_t code;
    LStrHandle source;
  } cluster = {1, kErrorReadOverwritten, source};
  // The event takes the address of this pointer, so there is one more level between the call and
  // the data.
  void* data = &cluster;
  EXPECT_EQ(OMEventFired(&task, kQzvyrHandle, kTaskHandle, 0x3120, &data), 0);
  uint32_t samples = 1000;
  data = &samples;
  // Stays in force until it is changed, which is why the event without data gives 3 as well.
  setEventFiredResult(3);
  EXPECT_EQ(OMEventFired(&task, kQzvyrHandle, kTaskHandle, 0x3124, &data), 3);
  data = nullptr;
  // Fires with a null data pointer, for events that carry nothing.
  EXPECT_EQ(OMEventFired(&task, kQzvyrHandle, kTaskHandle, 0x311F, &data), 3);

  EXPECT_EQ(OMIsUdrClassRegistered(kQzvyrHandle, kTaskHandle, 21), 1);
  setClassRegisteredAnswer(0);
  EXPECT_EQ(OMIsUdrClassRegistered(kQzvyrHandle, kTaskHandle, 21), 0);
  setFlushPendingEventsResult(4);
  EXPECT_EQ(OMFlushPendingEvents(&task, 21, kQzvyrHandle, kTaskHandle), 4);

  auto calls = objectManagerCalls();
  // Three events, two class queries and the flush, so index 5 is the flush.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].function, "OMEventFired");
  EXPECT_EQ(calls[0].refnum, &task);
  EXPECT_EQ(calls[0].library, "QZVYR");
  EXPECT_EQ(calls[0].className, "Task");
  EXPECT_TRUE(calls[0].hasData);
  EXPECT_TRUE(calls[0].errorStatus);
  EXPECT_EQ(calls[0].errorCode, kErrorReadOverwritten);
  EXPECT_EQ(calls[0].errorSource, "VyrRead");
  // The data comes without a type, so the event code has to tell how to read it: 0x3120 gave an
  // error cluster, 0x3124 gives a sample count.
  EXPECT_EQ(calls[1].sampleCount, 1000u);
  EXPECT_FALSE(calls[2].hasData);
  EXPECT_EQ(calls[2].code, 0x311F);
  EXPECT_EQ(calls[5].function, "OMFlushPendingEvents");
  EXPECT_EQ(calls[5].code, 21);
  // Waits until after the checks, because the event data held this handle and not a copy of the
  // text.
  dispose(source);
}

TEST_F(HostTest, ClassPropertyIdsAndInstances) {
  UHandle ids = nullptr;
  EXPECT_EQ(OMGetClassPropListIds(kQzvyrHandle, kTaskHandle, &ids), 0);
  EXPECT_EQ(ids, nullptr) << "a class without identifiers leaves the handle null";
  setClassPropertyIds("QZVYR", "Task", {0x1234, 7, 0xFFFFFFFF});
  ASSERT_EQ(OMGetClassPropListIds(kQzvyrHandle, kTaskHandle, &ids), 0);
  ASSERT_NE(ids, nullptr);
  int32_t count;
  uint32_t values[3];
  // The block is a one-dimensional array: a 4-byte count, then the identifiers of 4 bytes each.
  std::memcpy(&count, *ids, 4);
  std::memcpy(values, *ids + 4, sizeof values);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(values[0], 0x1234u);
  EXPECT_EQ(values[2], 0xFFFFFFFFu);
  // The count and three identifiers make 4 + 3 * 4 = 16 bytes.
  EXPECT_EQ(handleSize(ids), 16);
  EXPECT_EQ(DSDisposeHandle(ids), 0);

  long instances = liveClassInstanceCount();
  void* waveform = CreateOXKClassInstance(3);
  void* waveforms = CreateOXKClassInstance(4);
  EXPECT_EQ(classInstanceCode(waveform), 3);
  EXPECT_EQ(classInstanceCode(waveforms), 4);
  // Codes 0 and 5 give no instance, so there is nothing to dispose of for them.
  EXPECT_EQ(CreateOXKClassInstance(0), nullptr);
  EXPECT_EQ(CreateOXKClassInstance(5), nullptr);
  disposeClassInstance(waveform);
  disposeClassInstance(waveforms);
  EXPECT_EQ(liveClassInstanceCount(), instances);
  // The C-interface table, and none when the test switch says so.
  EXPECT_NE(GetCInterfaceFunctionTable(), nullptr);
  setCInterfaceOffered(false);
  EXPECT_EQ(GetCInterfaceFunctionTable(), nullptr);
  // Offers the table again, so the switch does not stay off after this test.
  setCInterfaceOffered(true);
}

// --- Module variants ---

struct HostFunction {
  const char *name, *binding;
};
const HostFunction kHostFunctions[] = {
#include "hostFunctionNames.inc"
};

TEST(HostModules, EachVariantExportsWhatItsHostOffers) {
  struct Variant {
    const char* module;
    // The functions this variant must lack. Whatever else is in the table of names has to be
    // exported, so a function added there is checked in each variant.
    std::set<std::string> omitted;
  };
  const Variant kVariants[] = {
      {"oxkrt", {}},
      {"oxkrt_nokind4", {"UDRegisterSesnKind4"}},
      {"oxkrt_sesnonly",
       {"UDRegisterSesnKind4", "UDRegisterSesnKind", "OMEventFired", "OMIsUdrClassRegistered",
        "OMFlushPendingEvents"}},
  };
  for (const auto& v : kVariants) {
    // The name has no extension, so the loader adds ".dll" itself.
    HMODULE module = LoadLibraryExA(v.module, nullptr, 0);
    ASSERT_NE(module, nullptr) << v.module;
    for (const auto& f : kHostFunctions) {
      // Both directions are checked: a missing function fails the test, and so does an omitted one
      // that is exported after all.
      bool expected = !v.omitted.count(f.name);
      EXPECT_EQ(GetProcAddress(module, f.name) != nullptr, expected) << v.module << ": " << f.name;
      // A function bound this way must be present in each variant, so naming one in an omitted set
      // fails here even when the module does lack it.
      if (std::string(f.binding) == "stub") {
        EXPECT_TRUE(expected) << "a stub-bound function is never omitted";
      }
    }
    EXPECT_NE(GetProcAddress(module, "gOXKRTVersion"), nullptr) << v.module;
    // Gives back the reference taken in this round; a module that the program uses elsewhere stays
    // loaded.
    FreeLibrary(module);
  }
}

}  // namespace
