// The error-report sessions: a host program builds an error of its own, item
// by item, in a status description held under a framework token, and
// finalizes it into extended error text. The session exports are rows of
// codegen/errorReportExports.tsv; what they are made of is here.
//
// The exports on a session run the frame (source/qzoxkai/frame/oxkframe.h)
// on the token kind with the sessions below as its instance: token 0 does
// nothing; a token that names no session (never issued, or finalized) finds
// nothing, and its error is the bare caller-reported code, which only the
// finalize reports; the work holds the sessions' lock. None is traced and
// none returns a status: an add's failure leaves its item out.
#pragma once

#include <cstdint>
#include <mutex>

#include <oxkrt/hostTypes.h>
#include <qzmdbg/tStatus2.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/frame/oxkframe.h"

namespace nQZOXKAI100::nErrorReport {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;
using tSession = nQZMDBG100::tStatus2Description;
using tTexts = nQZPAL100::tVector<tWideString>;

inline constexpr const char* kErrorReportSource = nStatusSource::kErrorReport;

// The token kind's instance: the framework's token manager's descriptions.
// The lock is held by every export while it uses a session, so that a
// finalize on another thread cannot destroy a description that an add is
// still filling. Sessions belong to one caller at a time: it never waits long.
struct tSessions {
  using tObject = tSession;
  using tLock = std::unique_lock<std::mutex>;
  static constexpr bool kNullTokenIsNoCall = true;
  static constexpr const char* kTracedName = nullptr;
  static tLock lock();
  // The session, or null with the bare kErrorCallerReported: the report of
  // a session that is over is the code alone.
  static tSession* lookUp(uint32_t token, tStatus2& status);
};
using tToken = nQZOXKAI100::tToken<tSessions>;

// An export's work on the session of `token`; its status goes nowhere.
template <class Work>
void runOnSession(uint32_t token, Work&& work) noexcept {
  (void)runFrame<kTokenSessionWithoutTextForm>({.source = kErrorReportSource}, tToken{token}, tTraceNothing{},
                                               work);
}

// The items: each adds nothing once the status holds an error. A value is
// an int32_t, uint32_t, double, uint64_t, text or texts.
void addHeader(tSession& session, uint32_t header, tStatus2& status);
template <class T>
void addValue(tSession& session, uint32_t key, const T& value, tStatus2& status);
void addAttribute(tSession& session, uint32_t key, uint32_t attribute, tStatus2& status);
void addEnum(tSession& session, uint32_t key, uint32_t attribute, int32_t value, tStatus2& status);
// The attribute under key 43, then the value (any but texts) under key 83: a
// failure of the first leaves the second out.
template <class T>
void addAttributeAndValue(tSession& session, uint32_t attribute, const T& value, tStatus2& status);

// The host's values as the items take them.
uint64_t u64FromF64(double value, tStatus2& status);
inline uint64_t u64FromWords(uint32_t high, uint32_t low) { return (uint64_t{high} << 32) | low; }
// Host text in the system code page, one trailing NUL dropped; a string
// array's texts likewise.
tWideString readHostText(LStrHandle handle, tStatus2& status);
tTexts readHostTexts(LStrArrayHandle handles, tStatus2& status);

// A new session, its token written through `token` (none without one).
void createSession(uint32_t* token) noexcept;
// The session's end: its token, then its description, go; the report, in
// the report language, naming the task `taskName` names, is written into
// `errorText` (a bare caller-reported code for a token that names no session).
void finalizeSession(uint32_t token, LStrHandle* taskName, LStrHandle* errorText) noexcept;

}  // namespace nQZOXKAI100::nErrorReport
