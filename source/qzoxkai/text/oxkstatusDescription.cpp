/*
 * Builds the descriptions that tell what a status code is about, and attaches them to a status or
 * extends one that exists. Raising with a description goes through one template, which collects
 * building errors in a status of its own and then decides which error reaches the caller. The enum
 * helpers instead add to a description the caller supplies and report straight into the caller's
 * status; the discrete-range class runs them from its constructor, so its items are added during
 * construction.
 */
#include "source/qzoxkai/text/oxkstatusDescription.h"

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/tGenericStatusDescription.h>

#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

using nQZMDBG100::kReportKeyAllowedValues;
using nQZMDBG100::kReportKeyErrorContext;
using nQZMDBG100::kReportKeyNameCount;
using nQZMDBG100::kReportKeyOffendingValue;
using nQZMDBG100::kReportKeyPropertyID;
using nQZMDBG100::kUsageErrorContext;
using nQZMDBG100::kUsageObjectName;
using nQZMDBG100::tEnumPropertyReportable;
using nQZMDBG100::tPropertyIDReportable;

namespace {

// Raises `code` with a description of report key 43 (the attribute) and
// whatever `addItems` adds, by the set rule. When the description cannot be
// built, its error is raised instead (unless the status holds one).
template <class AddItems>
void raiseWithPropertyID(uint32_t attribute, int32_t code, const char* file, uint32_t line, tStatus2& status,
                         AddItems&& addItems) {
  // Building errors gather here, so a failed item neither lets the code go out with a half-filled
  // description nor overwrites an error the caller already holds.
  tStatus2 local;
  auto* description = new (std::nothrow) tStatus2Description(local);
  if (!description) {
    QZ_SET_STATUS(local, kErrorOutOfMemory);
  } else {
    tPropertyIDReportable property(attribute, local);
    description->addReportItem(kReportKeyPropertyID, property, local);
    addItems(*description, local);
  }
  if (local.isNotFatal()) {
    // By the set rule; the status owns the description when it takes the
    // code, which frees it otherwise.
    status.setCode(code, kComponent, file, line, description);
    return;
  }
  // Reached only when building failed: the description was never handed over, so it is freed here.
  // After a failed allocation it is null, which delete accepts.
  delete description;
  if (status.isNotFatal()) status = local;
}

}  // namespace

void setStatusWithPropertyID(uint32_t attribute, int32_t code, const char* file, uint32_t line, tStatus2& status) {
  raiseWithPropertyID(attribute, code, file, line, status, [](tStatus2Description&, tStatus2&) {});
}

void checkSingleTerminal(const tWideString& text, uint32_t attribute, const char* file, uint32_t line,
                         tStatus2& status) {
  if (status.isFatal()) return;
  nQZPAL100::tVector<tWideString> names;
  nQZMSAI100::cpStringWcToVector(text, names, status);
  // If splitting the text fails, that error stays in the status and no count is reported. With one
  // name the function ends here; with two, count is 2 and goes into the report item.
  if (status.isFatal() || names.size() < 2) return;
  const uint32_t count = uint32_t(names.size());
  raiseWithPropertyID(attribute, kErrorMoreThanOneTerminal, file, line, status,
                      [&](tStatus2Description& description, tStatus2& local) {
                        nQZMDBG100::tIntrinsicTypeReportable<uint32_t> reportable(count, local);
                        description.addReportItem(kReportKeyNameCount, reportable, local);
                      });
}

void addErrorContextToDescription(nQZORB100::tObject* description, const tWideString& context) {
  tStatus2 local;  // dropped: a context never changes the error that is set
  if (auto* generic = nQZORB100::orbCast<nQZMSTS100::tGenericStatusDescription>(description)) {
    tVector<nQZMSTS100::tUsageAndDataType> entries;
    generic->getUsageAndDataTypeVector(entries, local);
    // Callers at several levels can each offer a context: the first one added stays, and later
    // ones end here.
    for (const auto& entry : entries)
      if (entry.usageType == kUsageObjectName || entry.usageType == kUsageErrorContext) return;
    generic->set(kUsageErrorContext, context, local);
    return;
  }
  if (auto* status2 = nQZORB100::orbCast<tStatus2Description>(description)) {
    if (status2->findMatchingUsageType(kUsageObjectName) || status2->findMatchingUsageType(kUsageErrorContext))
      return;
    nQZMDBG100::tIntrinsicTypeReportable<tWideString> text(context, local);
    status2->addReportItem(kReportKeyErrorContext, text, local);
  }
}

void addOffendingEnumValueItem(int32_t value, tStatus2Description& description, tStatus2& status) {
  tEnumPropertyReportable reportable(kDiscreteRangeAttribute, value, status);
  description.addReportItem(kReportKeyOffendingValue, reportable, status);
}

void addAllowedEnumValuesItem(const tVector<int32_t>& values, tStatus2Description& description, tStatus2& status) {
  tEnumPropertyReportable reportable(kDiscreteRangeAttribute, values, status);
  description.addReportItem(kReportKeyAllowedValues, reportable, status);
}

void addDiscreteRangeReportItems(int32_t value, const tVector<int32_t>& allowed, tStatus2Description& description,
                                 tStatus2& status) {
  {
    tPropertyIDReportable property(kDiscreteRangeAttribute, status);
    description.addReportItem(kReportKeyPropertyID, property, status);
  }
  addOffendingEnumValueItem(value, description, status);
  addAllowedEnumValuesItem(allowed, description, status);
}

// Returns the status it was given, so the call can stand inside a larger expression.
tStatus2& clearStatus(tStatus2& status) {
  status.clear();
  return status;
}

namespace nQZQUOKKO_1_0 {

tGenericStatusDescription::tGenericStatusDescription() noexcept = default;
tGenericStatusDescription::~tGenericStatusDescription() = default;

template <class T>
tDiscreteRangeErrorDescription<T>::tDiscreteRangeErrorDescription(T value, const tVector<T>& allowed,
                                                                  tStatus2& status) {
  // The base parts are complete by now, so this object can already take items. An error lands in
  // the status while construction still finishes, so the object may then lack some items.
  addDiscreteRangeReportItems(value, allowed, *this, status);
}

template <class T>
tDiscreteRangeErrorDescription<T>::~tDiscreteRangeErrorDescription() = default;

// The template's bodies are in this file, so this line supplies the code that the header's extern
// declaration promises; another value type needs its own line in both places.
template class tDiscreteRangeErrorDescription<int32_t>;

}  // namespace nQZQUOKKO_1_0

}  // namespace nQZOXKAI100
