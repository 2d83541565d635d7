// The device-class exports (oxkSDCAccessor.cpp, and the class attributes of
// codegen/deviceClassAttributes.tsv): the framework's catalogue of device
// classes read through tCapabilitiesAccessor on a store's URL. Each runs the
// frame without tracing, task or lock, with the caller's own error-text
// handle: its inputs converted (the class ID, the store URL and its tURL),
// the framework called whatever the status holds (it acts only while the
// status holds no error), the results written only without an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <qzvyx/deviceClassData.h>

#include "hostbinding/hostGuidText.h"
#include "source/qzoxkai/devices/oxkdeviceServices.h"

namespace nQZOXKAI100::nSDC {

inline constexpr const char* kSource = nStatusSource::kSDCAccessor;

template <class Work>
int32_t runClassExport(LStrHandle errorText, Work&& work) {
  return runDeviceExport(nullptr, errorText, kSource, tTraceNothing{}, work);
}

// A store URL or product type: the host's text converted from the system
// code page (one trailing NUL dropped, a null or empty handle the empty
// text), not trimmed. Its local string, when it cannot be made, is -50352 at
// `line` of oxkSDCAccessor.
std::u16string readHostText(LStrHandle text, uint32_t line, tStatus2& status);
inline nQZMS100::tURL readStoreURL(LStrHandle url, uint32_t line, tStatus2& status) {
  return nQZMS100::tURL(readHostText(url, line, status));
}

// A null scalar output (a found flag, an attribute value): kErrorNullOutput,
// raised before anything else is done; false then.
bool outputGiven(const void* output, tStatus2& status);

namespace detail {
template <class Get>
int32_t classAttribute(LStrHandle url, LStrHandle classID, uint32_t urlLine, LStrHandle errorText,
                       const void* scalar, bool checksScalar, Get& get) {
  return runClassExport(errorText, [&](tStatus2& status) {
    if (checksScalar && !outputGiven(scalar, status)) return;
    const nQZPAL100::tSSGUID id = guidFromHostString(classID, status);
    const nQZMS100::tURL location = readStoreURL(url, urlLine, status);
    get(location, id, status);
  });
}
}  // namespace detail

// The class attributes' common shape: the class ID parsed, the URL read at
// `urlLine`, then `get(url, classID, status)` (the framework's getter and the
// conversion of its value into the caller's string or array).
template <class Get>
int32_t classAttributeExport(LStrHandle url, LStrHandle classID, uint32_t urlLine, LStrHandle errorText, Get&& get) {
  return detail::classAttribute(url, classID, urlLine, errorText, nullptr, false, get);
}
// The same for a scalar the framework stores into the caller's variable
// `value`, which must not be null.
template <class Value, class Get>
int32_t scalarAttributeExport(LStrHandle url, LStrHandle classID, uint32_t urlLine, Value* value,
                              LStrHandle errorText, Get&& get) {
  return detail::classAttribute(url, classID, urlLine, errorText, value, true, get);
}

// A string value into the caller's handle, resized in place (a null handle
// receives nothing). Its local string is made by makeWorkingString.
void stringValueOut(const std::u16string& text, LStrHandle out, tStatus2& status);

}  // namespace nQZOXKAI100::nSDC
