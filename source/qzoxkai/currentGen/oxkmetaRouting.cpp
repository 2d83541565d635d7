// Meta-routing sessions: open one, read and set its u32 and string
// attributes, close it. The host holds a session as the framework's u32
// identifier, which the framework checks on every call; the library keeps
// nothing of it. Never traced; the caller's handle gets the error text.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/deviceServicesApi.h>

#include "source/qzoxkai/devices/oxkdeviceServices.h"
#include "source/qzoxkai/tasks/oxktaskArguments.h"

using namespace nQZOXKAI100;

namespace {

constexpr const char* kSource = nStatusSource::kMetaRouting;

template <class Work>
int32_t runMetaRouting(LStrHandle errorText, Work&& work) {
  return runDeviceExport(nullptr, errorText, kSource, tTraceNothing{}, work);
}

}  // namespace

extern "C" {

QZOXKAI_API int32_t VyrmetaRoutingOpen(uint32_t* session, LStrHandle errorText) {
  return runMetaRouting(errorText, [&](tStatus2& status) { nQZMSAI100::MAPIVyrmetaRoutingOpen(session, status); });
}

QZOXKAI_API int32_t VyrmetaRoutingGetU32Attribute(uint32_t session, uint32_t attribute, uint32_t* value,
                                                  LStrHandle errorText) {
  return runMetaRouting(errorText, [&](tStatus2& status) {
    nQZMSAI100::MAPIVyrmetaRoutingGetU32Attribute(session, attribute, value, status);
  });
}

QZOXKAI_API int32_t VyrmetaRoutingSetU32Attribute(uint32_t session, uint32_t attribute, uint32_t value,
                                                  LStrHandle errorText) {
  return runMetaRouting(errorText, [&](tStatus2& status) {
    nQZMSAI100::MAPIVyrmetaRoutingSetU32Attribute(session, attribute, value, status);
  });
}

// The text read goes to the caller as the framework gives it, blanks and all.
QZOXKAI_API int32_t VyrmetaRoutingGetStringAttribute(uint32_t session, uint32_t attribute, LStrHandle value,
                                                     LStrHandle errorText) {
  return runMetaRouting(errorText, [&](tStatus2& status) {
    tCaseInsensitiveWString text;
    makeWorkingString(text.str(), kSource, 80, status);
    nQZMSAI100::MAPIVyrmetaRoutingGetStringAttribute(session, attribute, text.str(), status);
    LStrHandle out = value;  // a null handle receives nothing
    if (out) wideStringToHostString(text.str(), out, status);
  });
}

QZOXKAI_API int32_t VyrmetaRoutingSetStringAttribute(uint32_t session, uint32_t attribute, LStrHandle value,
                                                     LStrHandle errorText) {
  const tNameArgument names[] = {{nullptr, value, 100}};
  return runMetaRouting(errorText, [&](tStatus2& status) {
    tCaseInsensitiveWString text[1];
    readNameArguments(names, text, tNameCleaning::kTrimmed, kSource, status);
    nQZMSAI100::MAPIVyrmetaRoutingSetStringAttribute(session, attribute, text[0].str(), status);
  });
}

QZOXKAI_API int32_t VyrmetaRoutingClose(uint32_t session, LStrHandle errorText) {
  return runMetaRouting(errorText, [&](tStatus2& status) { nQZMSAI100::MAPIVyrmetaRoutingClose(session, status); });
}

}  // extern "C"
