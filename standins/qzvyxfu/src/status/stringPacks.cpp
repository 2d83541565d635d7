// The six localized string packs, registered with the object library under
// their class names. Their texts come from the generated string-pack table.
#include "status/errorReportingInternal.h"
#include "qzvyxfu_testing.h"

#include <atomic>

namespace nQZZELT100 {

QZORB_DEFINE_CLASS_IDENTITY(iStringResource, "nQZZELT100::iStringResource")
QZORB_DEFINE_CASTS(iStringResource, nQZORB100::tObject)

}  // namespace nQZZELT100

namespace nQZMSAI100 {
iLocalizedStringResourceCallback::~iLocalizedStringResourceCallback() = default;
}  // namespace nQZMSAI100

namespace nQZLESR100 {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;

namespace {

constexpr const char* kFile = "stringPacks";

// A status code that getString reports instead of looking up a text; zero means normal lookups. It
// is atomic because packs may be used from several threads while a test changes it.
std::atomic<int32_t> gLookupFailure{0};
// Counts constructed packs minus destroyed ones across the six languages, which lets a test notice
// a pack that was not released.
std::atomic<int> gLivePacks{0};

}  // namespace

// What every pack does: answer entries of its language.
class tOXKStringPack : public nQZZELT100::iStringResource {
  // Carries the whole behaviour; the classes made by the macro below add a language number, a
  // class identity and a factory. The language is fixed at construction, so lookups share no
  // changing state except the forced failure code.
  QZORB_CLASS_MEMBERS()
 public:
  explicit tOXKStringPack(uint32_t language) noexcept : _language(language) { gLivePacks.fetch_add(1); }
  ~tOXKStringPack() override { gLivePacks.fetch_sub(1); }

  // The text is written only when an entry is found. With a fatal status, a forced failure or a
  // missing entry, the caller's string keeps its old content.
  void getString(uint32_t group, uint32_t id, tStatus2& status, tWideString& text) override {
    if (status.isFatal()) return;
    // Tested before the table, so a forced failure also hits entries that exist. The value is
    // loaded once, so the code tested is the code reported.
    if (int32_t code = gLookupFailure.load()) {
      status.setCode(code, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
      return;
    }
    const char16_t* found = nQZMSAI100::findStringPackText(group, id, _language);
    if (!found) {
      status.setCode(kErrorItemNotSupported, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
      return;
    }
    try {
      // Copies the constant table text into the caller's string. The copy may allocate, and the
      // catch turns an exception into a status code so that it does not leave this interface
      // method.
      text.assign(found);
    } catch (...) {
      status.setCode(kErrorOutOfMemory, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
    }
  }
  uint32_t getLanguage() const override { return _language; }

 private:
  uint32_t _language;
};

// This shared base gets an identity and casts but no registration, so the object library has no
// factory for it. Casts climb from a language class through this one to iStringResource and then
// tObject.
QZORB_DEFINE_CLASS_IDENTITY(tOXKStringPack, "nQZLESR100::tOXKStringPack")
QZORB_DEFINE_CASTS(tOXKStringPack, nQZZELT100::iStringResource)

// One class per language, each made by name.
#define QZ_STRING_PACK(Class, language)                                                           \
  class Class final : public tOXKStringPack {                                                     \
    QZORB_CLASS_MEMBERS()                                                                         \
   public:                                                                                        \
    Class() noexcept : tOXKStringPack(language) {}                                                \
    nQZORB100::tClass getClass(int32_t& code) const override {                                    \
      return bindClass(___myClassImplementation, code);                                           \
    }                                                                                             \
  };                                                                                              \
  QZORB_DEFINE_CLASS_IDENTITY(Class, "nQZLESR100::" #Class)                                       \
  QZORB_DEFINE_CASTS(Class, tOXKStringPack)                                                       \
  namespace {                                                                                     \
  nQZORB100::tObject* make##Class() { return new (std::nothrow) Class; }                          \
  const nQZORB100::tClassRegistration g##Class##Registration(Class::___myClassImplementation,     \
                                                             &make##Class);                       \
  }

QZ_STRING_PACK(tOXKEnglishStringPack, nQZMSAI100::kStatusStringEnglish)
QZ_STRING_PACK(tOXKFrenchStringPack, nQZMSAI100::kStatusStringFrench)
QZ_STRING_PACK(tOXKGermanStringPack, nQZMSAI100::kStatusStringGerman)
QZ_STRING_PACK(tOXKJapaneseStringPack, nQZMSAI100::kStatusStringJapanese)
QZ_STRING_PACK(tOXKKoreanStringPack, nQZMSAI100::kStatusStringKorean)
QZ_STRING_PACK(tOXKChinese_sStringPack, nQZMSAI100::kStatusStringChineseSimplified)
#undef QZ_STRING_PACK

}  // namespace nQZLESR100

namespace qzvyxTesting {
// Affects lookups in packs of every language, including those already created, until it is called
// again with 0.
void failStringPackLookups(int32_t code) { nQZLESR100::gLookupFailure.store(code); }
int liveStringPackCount() { return nQZLESR100::gLivePacks.load(); }
}  // namespace qzvyxTesting
