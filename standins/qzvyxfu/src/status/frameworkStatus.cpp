/*
 * Builds error descriptions step by step and sets them on a status in one go. The chained setters
 * only store texts, a property and enum values in the report; raise then turns them into a generic
 * description with report items. Numbers become text through numberText first, so they travel as
 * ordinary text entries.
 */
#include "status/frameworkStatus.h"

#include <charconv>
#include <new>

#include <qzmdbg/tPropertyReportables.h>
#include <qzvyx/tGenericStatusDescription.h>

namespace nQZMSAI100 {

namespace {
constexpr const char* kFile = "frameworkStatus";

template <class T>
tWideString formatted(T value) {
  char digits[40];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return tWideString(digits, result.ptr);
}
}  // namespace

// Plain digits where they stay short, an exponent for the very large and small.
tWideString numberText(double value) {
  char digits[400];
  double magnitude = value < 0 ? -value : value;
  // For example 0.0001 and 250000 print in fixed form, while 1e15 takes the shortest form. NaN
  // fails both comparisons and infinity the upper one, so they also go to the general overload.
  bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
  auto result = plain ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed)
                      : std::to_chars(digits, digits + sizeof digits, value);
  return tWideString(digits, result.ptr);
}
tWideString numberText(uint64_t value) { return formatted(value); }
tWideString numberText(int64_t value) { return formatted(value); }

tErrorReport& tErrorReport::text(int32_t key, tWideText text) {
  _texts.emplace_back(key, tWideString(text));
  return *this;
}

tErrorReport& tErrorReport::property(uint32_t attribute) {
  _property = attribute;
  _hasProperty = true;
  return *this;
}

tErrorReport& tErrorReport::offendingValue(uint32_t attribute, int32_t value) {
  _enumAttribute = attribute;
  _offending = value;
  _hasOffending = true;
  return *this;
}

tErrorReport& tErrorReport::allowedValues(uint32_t attribute, std::vector<int32_t> values) {
  // Shares _enumAttribute with offendingValue, so the later of the two calls decides the attribute
  // for both report items.
  _enumAttribute = attribute;
  _allowed = std::move(values);
  _hasAllowed = true;
  return *this;
}

// Build failures collect in local, so status changes once, at the end. Texts are set in call
// order, so a repeated key ends with its last text.
void tErrorReport::raise(tStatus2& status, int32_t code, const char* file, uint32_t line) const {
  if (status.isFatal()) return;
  auto* description = new (std::nothrow) nQZMSTS100::tGenericStatusDescription;
  tStatus2 local;
  if (!description) {
    setError(status, kErrorOutOfMemory, kFile, __LINE__);
    return;
  }
  for (const auto& [key, text] : _texts) description->set(uint32_t(key), text, local);
  if (_hasProperty) {
    nQZMDBG100::tPropertyIDReportable reportable(_property, local);
    description->addReportItem(nQZMDBG100::kReportKeyPropertyID, reportable, local);
  }
  if (_hasOffending) {
    nQZMDBG100::tEnumPropertyReportable reportable(_enumAttribute, _offending, local);
    description->addReportItem(nQZMDBG100::kReportKeyOffendingValue, reportable, local);
  }
  if (_hasAllowed) {
    nQZPAL100::tVector<int32_t> values;
    if (!values.reserve(_allowed.size())) setError(local, kErrorOutOfMemory, kFile, __LINE__);
    for (int32_t value : _allowed) values.push_back(value);
    nQZMDBG100::tEnumPropertyReportable reportable(_enumAttribute, values, local);
    description->addReportItem(nQZMDBG100::kReportKeyAllowedValues, reportable, local);
  }
  // A half-built description is dropped, and the build error replaces the caller's code, with this
  // file as its location.
  if (local.isFatal()) {
    delete description;
    status.setCode(local.getCode(), kFrameworkComponent, kFile, __LINE__);
    return;
  }
  status.setCode(code, kFrameworkComponent, file, line, description);
}

}  // namespace nQZMSAI100
