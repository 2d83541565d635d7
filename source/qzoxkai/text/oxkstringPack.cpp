#include "source/qzoxkai/text/oxkstringPack.h"

#include <atomic>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>

#include "hostFunctions.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

namespace {

constinit std::atomic<uint32_t> gReportLanguageOverride{0};
constinit std::atomic<bool> gUseDefaultReportLanguage{true};
constinit std::atomic<uint32_t> gErrorReportStringFormat{0};

constexpr const char* kAccessorSource = nStatusSource::kStringPackAccessor;
constexpr const char* kCallbackSource = nStatusSource::kLocalizedStringCallback;

// The host's language names, length-prefixed, in the order they are compared.
struct tHostLanguageName {
  const char* name;
  tHostLanguageCode code;
};
constexpr tHostLanguageName kHostLanguageNames[] = {
    {"\x06" "French", kHostFrench},
    {"\x06" "German", kHostGerman},
    {"\x08" "Japanese", kHostJapanese},
    {"\x06" "Korean", kHostKorean},
    {"\x08" "ChineseS", kHostChineseSimplified},
};

tReportLanguage reportLanguageOfHostCode(uint32_t code) {
  return code >= kHostFrench && code <= kHostChineseSimplified ? static_cast<tReportLanguage>(code - 1)
                                                                : kReportEnglish;
}

tReportLanguage reportLanguageOfOverride(uint32_t code) {
  return code < kReportLanguageCount ? static_cast<tReportLanguage>(code) : kReportEnglish;
}

}  // namespace

void setReportLanguageOverride(uint32_t language) {
  gReportLanguageOverride.store(language);
  gUseDefaultReportLanguage.store(false);
}
void useDefaultReportLanguage() { gUseDefaultReportLanguage.store(true); }
uint32_t getReportLanguageOverride() { return gReportLanguageOverride.load(); }
bool isDefaultReportLanguageUsed() { return gUseDefaultReportLanguage.load(); }
void setErrorReportStringFormat(uint32_t format) { gErrorReportStringFormat.store(format); }
uint32_t getErrorReportStringFormat() { return gErrorReportStringFormat.load(); }

uint32_t getHostLanguageCode() {
  // A length-prefixed name holds at most 255 bytes; the host writes it here.
  uint8_t name[256] = {};
  if (GetLangStr(name) != 0) return kHostEnglish;
  for (const tHostLanguageName& known : kHostLanguageNames)
    if (PStrCmp(name, reinterpret_cast<ConstPStr>(known.name)) == 0) return known.code;
  return kHostEnglish;
}

tReportLanguage getReportLanguage() {
  // The override is stored before the flag is cleared, so a caller that sees
  // the flag clear sees the override that came with it.
  if (gUseDefaultReportLanguage.load()) return reportLanguageOfHostCode(getHostLanguageCode());
  return reportLanguageOfOverride(gReportLanguageOverride.load());
}

const tNarrowString& getStringPackClassName() { return stringPackClassName(getReportLanguage()); }

nQZZELT100::iStringResource* makeStringPack(const char* className, const char* source, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  int32_t code = 0;
  nQZORB100::tClass cls = nQZORB100::tClass::forName(className, code);
  nQZORB100::tObject* object = cls.newInstance(code);
  nQZZELT100::iStringResource* pack = nQZORB100::orbCast<nQZZELT100::iStringResource>(object);
  if (object && !pack) {
    cls.deleteInstance(object, code);
    nQZORB100::mergeCode(code, kErrorWrongClass);
  }
  if (code < 0) status.setCode(code, kComponent, source, QZ_OWN_LINE);
  return pack;
}

void deleteStringPack(nQZZELT100::iStringResource* pack) { nQZORB100::deleteOrbInstance(pack); }

// The accessor.

tZELTstringPackAccessor::~tZELTstringPackAccessor() { deleteStringPack(_pack); }

nQZZELT100::iStringResource* tZELTstringPackAccessor::getStringPack(tStatus2& status) {
  if (_pack || status.isFatal()) return _pack;
  // The accessor follows the host's language even while an override is set.
  const tNarrowString& name = stringPackClassName(reportLanguageOfHostCode(getHostLanguageCode()));
  if (name.allocationFailed()) status.setCode(kErrorOutOfMemory, kComponent, kAccessorSource, QZ_OWN_LINE);
  _pack = makeStringPack(name.c_str(), kAccessorSource, status);
  return _pack;
}

void getAuxiliaryTermString(tZELTstringPackAccessor& accessor, uint32_t termId,
                            nQZDPAI100::iItemAdder<char16_t>& adder, tStatus2& status) {
  if (status.isFatal()) return;
  nQZZELT100::iStringResource* pack = accessor.getHeldStringPack();
  if (!pack) {
    QZ_RAISE_AT(status, kErrorResourceNotAvailable, nStatusLine::kStringPackMissing);
    return;
  }
  tWideString term;
  pack->getString(nQZZELT100::kStringGroupTerm, termId, status, term);
  if (status.isNotFatal()) adder.add(term.c_str(), status);
}

// The callback.

tLocalizedStringResourceCallback::tLocalizedStringResourceCallback() {
  tStatus2 local;  // a pack that cannot be made shows only when text is asked for
  _pack = makeStringPack(getStringPackClassName().c_str(), kCallbackSource, local);
}

tLocalizedStringResourceCallback::~tLocalizedStringResourceCallback() { deleteStringPack(_pack); }

void tLocalizedStringResourceCallback::getLocalizedString(int32_t kind, tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  if (!_pack) {
    status.setCode(kErrorMissingObject, kComponent, kCallbackSource, QZ_OWN_LINE);
    return;
  }
  // Kinds 1 to 10 are the measurement names 80 to 89, the first two swapped.
  static constexpr uint32_t kMeasurementNameIds[] = {81, 80, 82, 83, 84, 85, 86, 87, 88, 89};
  if (kind < 1 || kind > 10) {
    status.setCode(kErrorItemNotSupported, kComponent, kCallbackSource, QZ_OWN_LINE);
    return;
  }
  // The pack writes a text of its own and a status of its own: its failure
  // leaves the caller's text as it was.
  tWideString found;
  tStatus2 lookup(status);
  _pack->getString(nQZZELT100::kStringGroupTerm, kMeasurementNameIds[kind - 1], lookup, found);
  if (lookup.isNotFatal()) text.swap(found);
}

}  // namespace nQZOXKAI100
