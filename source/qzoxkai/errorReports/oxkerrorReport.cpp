// The error-report exports: a host program builds an error of its own,
// item by item, in a status description held under a framework token, and
// finalizes it into extended error text. Three more set the report language
// and the string format of all error text. None is traced, none locks a task,
// none returns a status: failures inside them are dropped.
#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/tTokenManager.h>
#include <qzvyx/valueConversion.h>

#include <memory>
#include <mutex>
#include <new>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/text/oxkstringPack.h"
#include "source/qzoxkai/frame/tStatusWatcher.h"

namespace nQZOXKAI100 {

namespace {

using nQZMDBG100::iVariantReportable;
using nQZMDBG100::tStatus2Description;
using nQZMDBG100::tWideString;

constexpr int32_t kAttributeKey = nQZMDBG100::kReportKeyPropertyID;     // 43
constexpr int32_t kValueKey = nQZMDBG100::kReportKeyAttributeValue;     // 83

// Held by every export while it uses a session's description, so that a
// finalize on another thread cannot destroy a description that an add is
// still filling. Sessions belong to one caller at a time: it never waits long.
std::mutex gSessionsMutex;

// The description a token stands for; null for token 0 or an unknown token.
// Called under gSessionsMutex.
tStatus2Description* sessionOf(uint32_t token) {
  if (token == 0) return nullptr;
  tStatus2 lookup;  // an unknown token only means there is nothing to add to
  return static_cast<tStatus2Description*>(nQZMSAI100::tTokenManager::getInstance().getPointer(token, lookup));
}

void addItem(tStatus2Description& description, int32_t key, const iVariantReportable& reportable,
             tStatus2& status) {
  if (status.isNotFatal()) description.addReportItem(key, reportable, status);
}

template <class T>
void addValue(uint32_t token, int32_t key, const T& value) {
  std::lock_guard<std::mutex> guard(gSessionsMutex);
  tStatus2Description* description = sessionOf(token);
  if (!description) return;
  tStatus2 status;
  nQZMDBG100::tIntrinsicTypeReportable<T> reportable(value, status);
  addItem(*description, key, reportable, status);
}

// The attribute-and-value exports: key 43 then key 83, on one status, so a
// failure of the first skips the second.
template <class T>
void addAttributeAndValue(uint32_t token, uint32_t attribute, const T& value, tStatus2& status) {
  std::lock_guard<std::mutex> guard(gSessionsMutex);
  tStatus2Description* description = sessionOf(token);
  if (!description) return;
  nQZMDBG100::tPropertyIDReportable id(attribute, status);
  addItem(*description, kAttributeKey, id, status);
  nQZMDBG100::tIntrinsicTypeReportable<T> reportable(value, status);
  addItem(*description, kValueKey, reportable, status);
}

// Host text in the system code page, one trailing NUL dropped.
tWideString readHostText(LStrHandle handle, tStatus2& status) {
  tCaseInsensitiveWString text;
  hostStringToWideString(handle, text, status);
  return text.str();
}

uint64_t u64FromF64(double value, tStatus2& status) {
  uint64_t result = 0;
  nQZMSAI100::f64_convertToU64(value, &result, status);
  return result;
}

uint64_t u64FromWords(uint32_t high, uint32_t low) { return (uint64_t{high} << 32) | low; }

// The session exports return nothing: a step that runs out of memory leaves
// its item (or the session) out, and nothing leaves the export as an exception.
template <class Step>
void sessionStep(Step&& step) noexcept {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API void VyrErrorReportCreateSession(uint32_t* token) {
  sessionStep([&] {
    // Owned here until a token holds it.
    std::unique_ptr<nQZMDBG100::tStatus2Description> description(new (std::nothrow)
                                                                      nQZMDBG100::tStatus2Description());
    if (!description) return;
    tStatus2 status;
    uint32_t issued = nQZMSAI100::tTokenManager::getInstance().addPointer(description.get(), status);
    if (status.isFatal() || issued == 0) return;
    if (token) {
      *token = issued;
      description.release();
    } else {
      // Nowhere to hand the token: the session could never be finalized.
      nQZMSAI100::tTokenManager::getInstance().deleteToken(issued, status);
    }
  });
}

QZOXKAI_API void VyrErrorReportAddTitle(uint32_t token, uint32_t header) {
  sessionStep([&] {
    std::lock_guard<std::mutex> guard(gSessionsMutex);
    if (nQZMDBG100::tStatus2Description* description = sessionOf(token)) {
      tStatus2 status;
      description->addHeader(header, status);
    }
  });
}

QZOXKAI_API void VyrErrorReportAddI32(uint32_t token, uint32_t key, int32_t value) {
  sessionStep([&] {
    addValue<int32_t>(token, int32_t(key), value);
  });
}
QZOXKAI_API void VyrErrorReportAddU32(uint32_t token, uint32_t key, uint32_t value) {
  sessionStep([&] {
    addValue<uint32_t>(token, int32_t(key), value);
  });
}
QZOXKAI_API void VyrErrorReportAddF64(uint32_t token, uint32_t key, double value) {
  sessionStep([&] {
    addValue<double>(token, int32_t(key), value);
  });
}
QZOXKAI_API void VyrErrorReportAddU64AsF64(uint32_t token, uint32_t key, double value) {
  sessionStep([&] {
    if (token == 0) return;
    tStatus2 status;
    const uint64_t converted = u64FromF64(value, status);
    if (status.isNotFatal()) addValue<uint64_t>(token, int32_t(key), converted);
  });
}
QZOXKAI_API void VyrErrorReportAddU64AsU32s(uint32_t token, uint32_t key, uint32_t high, uint32_t low) {
  sessionStep([&] {
    addValue<uint64_t>(token, int32_t(key), u64FromWords(high, low));
  });
}

QZOXKAI_API void VyrErrorReportAddWString(uint32_t token, uint32_t key, LStrHandle value) {
  sessionStep([&] {
    if (token == 0) return;
    tStatus2 status;
    const tWideString text = readHostText(value, status);
    std::lock_guard<std::mutex> guard(gSessionsMutex);
    nQZMDBG100::tStatus2Description* description = sessionOf(token);
    if (!description || status.isFatal()) return;
    nQZMDBG100::tIntrinsicTypeReportable<tWideString> reportable(text, status);
    addItem(*description, int32_t(key), reportable, status);
  });
}
QZOXKAI_API void VyrErrorReportAddMBString(uint32_t token, uint32_t key, LStrHandle value) {
  sessionStep([&] {
    VyrErrorReportAddWString(token, key, value);
  });
}

QZOXKAI_API void VyrErrorReportAddWStringVector(uint32_t token, uint32_t key, LStrArrayHandle values) {
  sessionStep([&] {
    if (token == 0) return;
    tStatus2 status;
    std::vector<tCaseInsensitiveWString> read;
    const tHostStringArrayHandle array = reinterpret_cast<tHostStringArrayHandle>(values);
    hostStringArrayToWideStrings(array, read, status);
    nQZPAL100::tVector<tWideString> texts;
    for (const tCaseInsensitiveWString& text : read)
      if (!texts.push_back(text.str())) QZ_SET_STATUS(status, kErrorOutOfMemory);
    std::lock_guard<std::mutex> guard(gSessionsMutex);
    nQZMDBG100::tStatus2Description* description = sessionOf(token);
    if (!description || status.isFatal()) return;
    nQZMDBG100::tIntrinsicTypeReportable<tWideString> reportable(texts, status);
    addItem(*description, int32_t(key), reportable, status);
  });
}
QZOXKAI_API void VyrErrorReportAddMBStringVector(uint32_t token, uint32_t key, LStrArrayHandle values) {
  sessionStep([&] {
    VyrErrorReportAddWStringVector(token, key, values);
  });
}

QZOXKAI_API void VyrErrorReportAddAttribute(uint32_t token, uint32_t key, uint32_t attribute) {
  sessionStep([&] {
    std::lock_guard<std::mutex> guard(gSessionsMutex);
    if (nQZMDBG100::tStatus2Description* description = sessionOf(token)) {
      tStatus2 status;
      nQZMDBG100::tPropertyIDReportable reportable(attribute, status);
      addItem(*description, int32_t(key), reportable, status);
    }
  });
}

QZOXKAI_API void VyrErrorReportAddEnum(uint32_t token, uint32_t key, uint32_t attribute, int32_t value) {
  sessionStep([&] {
    std::lock_guard<std::mutex> guard(gSessionsMutex);
    if (nQZMDBG100::tStatus2Description* description = sessionOf(token)) {
      tStatus2 status;
      nQZMDBG100::tEnumPropertyReportable reportable(attribute, value, status);
      addItem(*description, int32_t(key), reportable, status);
    }
  });
}

QZOXKAI_API void VyrErrorReportAddAttributeAndI32(uint32_t token, uint32_t attribute, int32_t value) {
  sessionStep([&] {
    tStatus2 status;
    addAttributeAndValue<int32_t>(token, attribute, value, status);
  });
}
QZOXKAI_API void VyrErrorReportAddAttributeAndU32(uint32_t token, uint32_t attribute, uint32_t value) {
  sessionStep([&] {
    tStatus2 status;
    addAttributeAndValue<uint32_t>(token, attribute, value, status);
  });
}
QZOXKAI_API void VyrErrorReportAddAttributeAndF64(uint32_t token, uint32_t attribute, double value) {
  sessionStep([&] {
    tStatus2 status;
    addAttributeAndValue<double>(token, attribute, value, status);
  });
}
QZOXKAI_API void VyrErrorReportAddAttributeAndU64AsF64(uint32_t token, uint32_t attribute, double value) {
  sessionStep([&] {
    if (token == 0) return;
    tStatus2 status;
    const uint64_t converted = u64FromF64(value, status);
    addAttributeAndValue<uint64_t>(token, attribute, converted, status);
  });
}
QZOXKAI_API void VyrErrorReportAddAttributeAndU64AsU32s(uint32_t token, uint32_t attribute, uint32_t high,
                                                        uint32_t low) {
  sessionStep([&] {
    tStatus2 status;
    addAttributeAndValue<uint64_t>(token, attribute, u64FromWords(high, low), status);
  });
}
QZOXKAI_API void VyrErrorReportAddAttributeAndWString(uint32_t token, uint32_t attribute, LStrHandle value) {
  sessionStep([&] {
    if (token == 0) return;
    tStatus2 status;
    const tWideString text = readHostText(value, status);
    addAttributeAndValue<tWideString>(token, attribute, text, status);
  });
}

QZOXKAI_API void VyrErrorReportFinalizeSession(uint32_t token, LStrHandle* taskName, LStrHandle* errorText) {
  sessionStep([&] {
    if (token == 0) return;
    tStatus2 reported;
    {
      // The token goes first, then the description: an add or finalize on the
      // same token after this finds nothing.
      std::lock_guard<std::mutex> guard(gSessionsMutex);
      std::unique_ptr<nQZMDBG100::tStatus2Description> description(sessionOf(token));
      if (description) {
        tStatus2 removal;
        nQZMSAI100::tTokenManager::getInstance().deleteToken(token, removal);
      }
      // A copy that cannot be made reports the bare code.
      nQZMDBG100::tStatus2Description* copy = nullptr;
      try {
        if (description) copy = description->clone();
      } catch (const std::bad_alloc&) {
      }
      reported.setCode(kErrorCallerReported, "", "", 0, copy);
    }
    reportStatusToHost(reported, nullptr, taskName ? *taskName : nullptr, errorText);
  });
}

QZOXKAI_API void VyrErrorReportOverrideReportLanguage(uint32_t language) { setReportLanguageOverride(language); }
QZOXKAI_API void VyrErrorReportUseDefaultLanguage(void) { useDefaultReportLanguage(); }
QZOXKAI_API void VyrSetErrorReportStringFormat(uint32_t format) { setErrorReportStringFormat(format); }

}  // extern "C"
