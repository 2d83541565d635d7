/*
 * Keeps the details of a status as a list of numeric headers and a list of keyed items, each item
 * owning its reportable value. Items enter through addReportItem, assign or readExternal and are
 * freed by clearItems, which the destructor also runs. The same lists feed toString for readable
 * text and writeExternal for a stream that readExternal can rebuild. Allocation failures become
 * codes, reported through a status, a code reference or the reader, depending on the method.
 */
#include <qzmdbg/tStatus2Description.h>

#include <qzorb/tSafeObjectStream.h>

#include <charconv>

namespace nQZMDBG100 {

using nQZORB100::mergeCode;

namespace {
constexpr const char* kFile = "tStatus2Description";

nQZORB100::tObject* makeDescription() { return new (std::nothrow) tStatus2Description; }
// Built during static initialisation, this pairs the class identity with the factory above, which
// returns null when memory runs out.
const nQZORB100::tClassRegistration gRegistration(tStatus2Description::___myClassImplementation, &makeDescription);

// A copy of the reportable, or null with the code set.
iVariantReportable* copyReportable(const iVariantReportable& reportable, int32_t& code) {
  nQZORB100::iCloneable* copy = reportable.clone(code);
  if (!copy) {
    mergeCode(code, kErrorOutOfMemory);
    return nullptr;
  }
  if (auto* typed = nQZORB100::orbCast<iVariantReportable>(copy)) return typed;
  // The clone is of another class, and returning null would lose the last pointer to it.
  nQZORB100::deleteOrbInstance(copy);
  mergeCode(code, kErrorWrongClass);
  return nullptr;
}
}  // namespace

iStatus2Description::~iStatus2Description() = default;

QZORB_DEFINE_CLASS_IDENTITY(tStatus2Description, "nQZMDBG100::tStatus2Description")
QZORB_DEFINE_CASTS(tStatus2Description, nQZORB100::iCloneableExternalizable)

tStatus2Description::tStatus2Description() noexcept = default;
tStatus2Description::tStatus2Description(tStatus2&) noexcept {}
tStatus2Description::~tStatus2Description() { clearItems(); }

void tStatus2Description::clearItems() noexcept {
  for (tReportItem& item : _items) delete item.reportable;
  _items.clear();
  _headers.clear();
}

void tStatus2Description::addReportItem(int32_t key, const iVariantReportable& reportable, tStatus2& status) {
  addReportItem(key, usageTypeOfReportKey(key), reportable, status);
}

void tStatus2Description::addReportItem(int32_t key, uint32_t usageType, const iVariantReportable& reportable,
                                        tStatus2& status) {
  if (status.isFatal()) return;
  int32_t code = 0;
  iVariantReportable* copy = copyReportable(reportable, code);
  // The copy belongs to the list only once push_back succeeds; until then it must be deleted here.
  if (copy && !_items.push_back(tReportItem{key, usageType, copy})) {
    delete copy;
    code = kErrorOutOfMemory;
  }
  _items.clearAllocationFailed();
  // Only negative codes reach the status, so a positive code from cloning is dropped.
  if (code < 0) status.setCode(code, kStatusLibraryComponent, kFile, __LINE__);
}

void tStatus2Description::addHeader(uint32_t header, tStatus2& status) {
  if (status.isFatal()) return;
  if (!_headers.push_back(header)) {
    _headers.clearAllocationFailed();
    status.setCode(kErrorOutOfMemory, kStatusLibraryComponent, kFile, __LINE__);
  }
}

// The result points into the list, so clearing the items invalidates it. To visit repeated keys,
// pass the index after the last match: with keys 5, 8, 5, a search from 0 finds index 0 and a
// search from 1 finds index 2.
const tReportItem* tStatus2Description::findReportItem(int32_t key, size_t from) const noexcept {
  for (size_t i = from; i < _items.size(); ++i)
    if (_items[i].key == key) return &_items[i];
  return nullptr;
}

const tReportItem* tStatus2Description::findMatchingUsageType(uint32_t usageType, size_t from) const noexcept {
  for (size_t i = from; i < _items.size(); ++i)
    if (_items[i].usageType == usageType) return &_items[i];
  return nullptr;
}

void tStatus2Description::assign(const tStatus2Description& other, int32_t& code) {
  if (this == &other || code < 0) return;
  clearItems();
  if (!_headers.assign(other._headers) || !_items.reserve(other._items.size())) {
    mergeCode(code, kErrorOutOfMemory);
    return;
  }
  for (const tReportItem& item : other._items) {
    iVariantReportable* copy = copyReportable(*item.reportable, code);
    // Items copied so far stay in this object and are still owned by it; clone throws such a
    // partial copy away.
    if (!copy) return;
    _items.push_back(tReportItem{item.key, item.usageType, copy});  // room was reserved
  }
}

void tStatus2Description::toString(iReportableTranslator& translator, tWideString& text, tStatus2& status) const {
  if (status.isFatal()) return;
  auto appendNumber = [&](int64_t value) {
    // 24 characters suffice, as the longest int64_t, -9223372036854775808, takes 20. No terminator
    // is written, so the length is passed along.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    char16_t wide[24];
    for (char* p = digits; p < end; ++p) wide[p - digits] = static_cast<char16_t>(*p);
    return appendWideText(text, tWideText(wide, static_cast<size_t>(end - digits)));
  };
  bool appended = true;
  for (uint32_t header : _headers) appended = appended && appendNumber(header) && appendWideText(text, u"\n");
  for (const tReportItem& item : _items) {
    // A fatal status from translate ends the loop at the next item; a failed append ends it too
    // and is reported after the loop.
    if (!appended || status.isFatal()) break;
    appended = appendNumber(item.key) && appendWideText(text, u": ");
    if (appended) item.reportable->translate(translator, text, status);
    appended = appended && appendWideText(text, u"\n");
  }
  if (!appended) status.setCode(kErrorOutOfMemory, kStatusLibraryComponent, kFile, __LINE__);
}

nQZORB100::iCloneable* tStatus2Description::clone(int32_t& code) const {
  if (code < 0) return nullptr;
  auto* copy = new (std::nothrow) tStatus2Description;
  if (!copy) {
    mergeCode(code, kErrorOutOfMemory);
    return nullptr;
  }
  copy->assign(*this, code);
  if (code < 0) {
    delete copy;
    return nullptr;
  }
  return copy;
}

tStatus2Description* tStatus2Description::clone() const {
  int32_t code = 0;
  return nQZORB100::orbCast<tStatus2Description>(clone(code));
}

nQZORB100::tClass tStatus2Description::getClass(int32_t& code) const {
  return bindClass(___myClassImplementation, code);
}

void tStatus2Description::writeExternal(nQZORB100::tSafeObjectWriter& writer) const {
  // Each list is preceded by its length: headers 3 and 4 with one item give 2, 3, 4, 1, then the
  // key, usage type and value.
  writer.writeUInt32(static_cast<uint32_t>(_headers.size()));
  for (uint32_t header : _headers) writer.writeUInt32(header);
  writer.writeUInt32(static_cast<uint32_t>(_items.size()));
  for (const tReportItem& item : _items) {
    writer.writeInt32(item.key);
    writer.writeUInt32(item.usageType);
    writer.writeObject(item.reportable);
  }
}

void tStatus2Description::readExternal(nQZORB100::tSafeObjectReader& reader) {
  clearItems();
  uint32_t headers = reader.readUInt32();
  // The count comes from the data, so the loop also stops when the reader ends, and no room is
  // reserved from the count.
  for (uint32_t i = 0; i < headers && !reader.atEnd(); ++i) {
    uint32_t header = reader.readUInt32();
    if (!reader.atEnd() && !_headers.push_back(header)) reader.fail(kErrorOutOfMemory);
  }
  uint32_t items = reader.readUInt32();
  for (uint32_t i = 0; i < items && !reader.atEnd(); ++i) {
    int32_t key = reader.readInt32();
    uint32_t usageType = reader.readUInt32();
    iVariantReportable* reportable = reader.readObjectAs<iVariantReportable>();
    if (!reportable) {
      // An item without a value is no item; the data may hold a null object
      // only when it is damaged.
      if (!reader.atEnd()) reader.fail(kErrorWrongClass);
      break;
    }
    if (!_items.push_back(tReportItem{key, usageType, reportable})) {
      delete reportable;
      reader.fail(kErrorOutOfMemory);
    }
  }
  _headers.clearAllocationFailed();
  _items.clearAllocationFailed();
}

}  // namespace nQZMDBG100
