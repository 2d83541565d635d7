// The error-report sessions (oxkerrorReport.h), whose exports are rows of
// codegen/errorReportExports.tsv, and the three exports that set the report
// language and the string format of all error text.
#include "source/qzoxkai/errorReports/oxkerrorReport.h"

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/tTokenManager.h>
#include <qzvyx/valueConversion.h>

#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/tStatusWatcher.h"
#include "source/qzoxkai/text/oxkstringPack.h"

namespace nQZOXKAI100::nErrorReport {

namespace {

using nQZMDBG100::iVariantReportable;

// Only addAttributeAndValue uses these two fixed keys; the other adders take their key from the
// caller.
constexpr int32_t kAttributeKey = nQZMDBG100::kReportKeyPropertyID;  // 43
constexpr int32_t kValueKey = nQZMDBG100::kReportKeyAttributeValue;  // 83

// The value, attribute and enum items all pass through here. The caller builds the reportable with
// the same status, so a failure while building it also keeps the item out.
void addItem(tSession& session, int32_t key, const iVariantReportable& reportable, tStatus2& status) {
  if (status.isNotFatal()) session.addReportItem(key, reportable, status);
}

}  // namespace

tSessions::tLock tSessions::lock() {
  // A function-local static is built once, on the first call, even when threads race for it. One
  // mutex therefore serves all sessions, and the returned lock holds it until the caller's copy
  // goes out of scope.
  static std::mutex sessions;
  return tLock(sessions);
}

// The lookup runs on a status of its own, so the token manager's error is dropped and the caller's
// status gets only the code set here.
tSession* tSessions::lookUp(uint32_t token, tStatus2& status) {
  tStatus2 lookup;  // the framework's kErrorNoSuchToken: a session that is over
  auto* session = static_cast<tSession*>(nQZMSAI100::tTokenManager::getInstance().getPointer(token, lookup));
  if (!session) status.setCode(kErrorCallerReported, "", "", 0);
  return session;
}

void addHeader(tSession& session, uint32_t header, tStatus2& status) {
  if (status.isNotFatal()) session.addHeader(header, status);
}

// The reportable is typed by element: an int32_t gives tIntrinsicTypeReportable<int32_t>, while
// tTexts gives tIntrinsicTypeReportable<tWideString> built from the whole list.
template <class T>
void addValue(tSession& session, uint32_t key, const T& value, tStatus2& status) {
  // A list of texts is one item of texts.
  nQZMDBG100::tIntrinsicTypeReportable<std::conditional_t<std::is_same_v<T, tTexts>, tWideString, T>> reportable(
      value, status);
  // The cast keeps the key's bits, so a key above 2147483647 arrives negative: 4294967295 becomes
  // -1.
  addItem(session, int32_t(key), reportable, status);
}
// The template's body is visible in this source file only, so each type that callers elsewhere use
// needs a line here; without one the program fails to link.
template void addValue(tSession&, uint32_t, const int32_t&, tStatus2&);
template void addValue(tSession&, uint32_t, const uint32_t&, tStatus2&);
template void addValue(tSession&, uint32_t, const double&, tStatus2&);
template void addValue(tSession&, uint32_t, const uint64_t&, tStatus2&);
template void addValue(tSession&, uint32_t, const tWideString&, tStatus2&);
template void addValue(tSession&, uint32_t, const tTexts&, tStatus2&);

void addAttribute(tSession& session, uint32_t key, uint32_t attribute, tStatus2& status) {
  nQZMDBG100::tPropertyIDReportable reportable(attribute, status);
  addItem(session, int32_t(key), reportable, status);
}

// The attribute goes into the reportable together with the value. It is not added as an item of
// its own.
void addEnum(tSession& session, uint32_t key, uint32_t attribute, int32_t value, tStatus2& status) {
  nQZMDBG100::tEnumPropertyReportable reportable(attribute, value, status);
  addItem(session, int32_t(key), reportable, status);
}

// Both items share one status. If the second fails, the first stays in the session, since nothing
// here takes it back.
template <class T>
void addAttributeAndValue(tSession& session, uint32_t attribute, const T& value, tStatus2& status) {
  nQZMDBG100::tPropertyIDReportable id(attribute, status);
  addItem(session, kAttributeKey, id, status);
  nQZMDBG100::tIntrinsicTypeReportable<T> reportable(value, status);
  addItem(session, kValueKey, reportable, status);
}
// The value's type goes to the reportable unmapped, unlike in addValue, so tTexts has no line
// here.
template void addAttributeAndValue(tSession&, uint32_t, const int32_t&, tStatus2&);
template void addAttributeAndValue(tSession&, uint32_t, const uint32_t&, tStatus2&);
template void addAttributeAndValue(tSession&, uint32_t, const double&, tStatus2&);
template void addAttributeAndValue(tSession&, uint32_t, const uint64_t&, tStatus2&);
template void addAttributeAndValue(tSession&, uint32_t, const tWideString&, tStatus2&);

uint64_t u64FromF64(double value, tStatus2& status) {
  // The result starts at 0, so a conversion that fails without writing still returns a defined
  // value; the error is in the status.
  uint64_t result = 0;
  nQZMSAI100::f64_convertToU64(value, &result, status);
  return result;
}

tWideString readHostText(LStrHandle handle, tStatus2& status) {
  tCaseInsensitiveWString text;
  hostStringToWideString(handle, text, status);
  return text.str();
}

tTexts readHostTexts(LStrArrayHandle handles, tStatus2& status) {
  std::vector<tCaseInsensitiveWString> read;
  hostStringArrayToWideStrings(reinterpret_cast<tHostStringArrayHandle>(handles), read, status);
  tTexts texts;
  // A text that cannot be appended sets the error and the loop goes on, so the list may come back
  // short. An add given the same status then leaves it out.
  for (const tCaseInsensitiveWString& text : read)
    if (!texts.push_back(text.str())) QZ_SET_STATUS(status, kErrorOutOfMemory);
  return texts;
}

// On failure `*token` is left as it was, and the status is discarded, so a caller should set it to
// 0 beforehand to recognize a failure.
void createSession(uint32_t* token) noexcept {
  (void)runFrame<kTasklessStatusOnlyForm>({.source = kErrorReportSource}, kNoObject, tTraceNothing{},
                                          [&](tStatus2& status) {
    // Owned here until a token holds it.
    std::unique_ptr<tSession> session(new (std::nothrow) tSession());
    if (!session) return;
    nQZMSAI100::tTokenManager& tokens = nQZMSAI100::tTokenManager::getInstance();
    const uint32_t issued = tokens.addPointer(session.get(), status);
    // An issued 0 counts as failure because the session exports take token 0 as no call. The
    // unique_ptr then frees the session.
    if (status.isFatal() || issued == 0) return;
    if (token) {
      *token = issued;
      // From here the token stands for the session, and finalizeSession takes ownership back.
      session.release();
    } else {
      // Nowhere to hand the token: the session could never be finalized.
      tokens.deleteToken(issued, status);
    }
  });
}

// The work puts a clone of the description into the status because `ended` destroys the session
// when the work returns, before the frame writes the text.
void finalizeSession(uint32_t token, LStrHandle* taskName, LStrHandle* errorText) noexcept {
  // The report is the call's error, which the frame writes as it writes any.
  (void)runFrame<kTokenSessionForm>(
      {.taskName = taskName ? *taskName : nullptr, .errorTextAddress = errorText, .source = kErrorReportSource},
      tToken{token}, tTraceNothing{}, [&](tStatus2& status, tSession& session) {
        // The token goes first, then the description: an add or finalize on
        // the same token after this finds nothing.
        const std::unique_ptr<tSession> ended(&session);
        // Removal has its own status, so a failure there cannot mix with the report.
        tStatus2 removal;
        nQZMSAI100::tTokenManager::getInstance().deleteToken(token, removal);
        // A copy that cannot be made reports the bare code.
        status.setCode(kErrorCallerReported, "", "", 0, ended->clone());
      });
}

}  // namespace nQZOXKAI100::nErrorReport

using namespace nQZOXKAI100;

extern "C" {

// These three setters take no token and run outside the frame, so they belong to no one session.
QZOXKAI_API void VyrErrorReportOverrideReportLanguage(uint32_t language) { setReportLanguageOverride(language); }
QZOXKAI_API void VyrErrorReportUseDefaultLanguage(void) { useDefaultReportLanguage(); }
QZOXKAI_API void VyrSetErrorReportStringFormat(uint32_t format) { setErrorReportStringFormat(format); }

}  // extern "C"
