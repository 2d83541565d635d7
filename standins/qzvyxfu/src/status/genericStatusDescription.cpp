/*
 * Holds a status description as a list of texts keyed by usage type, and makes it printable,
 * cloneable and streamable. set keeps at most one entry per usage type, and the readers scan the
 * list in insertion order. Printing, cloning and streaming each combine the base class's part with
 * the entries. Failed allocations come back as kErrorOutOfMemory, through a status, a code or the
 * stream reader.
 */
#include <qzvyx/tGenericStatusDescription.h>

#include <qzorb/tSafeObjectStream.h>

#include <charconv>

namespace nQZMSTS100 {

using nQZORB100::mergeCode;

namespace {
constexpr const char* kFile = "genericStatusDescription";

nQZORB100::tObject* makeDescription() { return new (std::nothrow) tGenericStatusDescription; }
// Runs during static initialization and ties the class identity to its factory, so that the object
// library can create an empty description.
const nQZORB100::tClassRegistration gRegistration(tGenericStatusDescription::___myClassImplementation,
                                                  &makeDescription);
}  // namespace

QZORB_DEFINE_CLASS_IDENTITY(tGenericStatusDescription, "nQZMSTS100::tGenericStatusDescription")
QZORB_DEFINE_CASTS(tGenericStatusDescription, nQZMDBG100::tStatus2Description)

tGenericStatusDescription::tGenericStatusDescription() noexcept = default;
tGenericStatusDescription::~tGenericStatusDescription() = default;

void tGenericStatusDescription::getUsageAndDataTypeVector(tVector<tUsageAndDataType>& entries,
                                                          tStatus2& status) const {
  // Cleared before the status check, so a caller with a fatal status gets an empty list rather
  // than old entries.
  entries.clear();
  if (status.isFatal()) return;
  // Reserving the full size first leaves the loop below no need to grow the vector.
  if (!entries.reserve(_entries.size())) {
    entries.clearAllocationFailed();
    status.setCode(kErrorOutOfMemory, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
    return;
  }
  for (const tEntry& entry : _entries) entries.push_back(tUsageAndDataType{entry.usageType, entry.dataType});
}

void tGenericStatusDescription::set(uint32_t usageType, const tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  bool stored;
  try {
    // Copying before the search means that a throwing allocation leaves the existing entries as
    // they were; the swap then puts the new text in place.
    tWideString copy(text);
    stored = true;
    bool replaced = false;
    for (tEntry& entry : _entries) {
      if (entry.usageType == usageType) {
        entry.dataType = kDataTypeWideString;
        entry.text.swap(copy);
        replaced = true;
        break;
      }
    }
    // Reached for a usage type not seen before. The vector reports a failed allocation by its
    // result, while the string copy throws; both end in the same stored check.
    if (!replaced) stored = _entries.push_back(tEntry{usageType, kDataTypeWideString, std::move(copy)});
  } catch (...) {
    stored = false;
  }
  if (!stored) {
    _entries.clearAllocationFailed();
    status.setCode(kErrorOutOfMemory, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
  }
}

// The pointer leads into the entry itself, so a later set or readExternal can change the text or
// leave the pointer dangling.
const tWideString* tGenericStatusDescription::getText(uint32_t usageType) const noexcept {
  for (const tEntry& entry : _entries)
    if (entry.usageType == usageType) return &entry.text;
  return nullptr;
}

void tGenericStatusDescription::toString(nQZMDBG100::iReportableTranslator& translator, tWideString& text,
                                         tStatus2& status) const {
  if (status.isFatal()) return;
  bool appended = true;
  for (const tEntry& entry : _entries) {
    // Twelve characters are enough, since the largest uint32_t, 4294967295, has ten digits. An
    // entry 7 with the text Dev1 becomes the line "7: Dev1".
    char digits[12];
    char16_t wide[12];
    size_t length = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, entry.usageType).ptr - digits);
    for (size_t i = 0; i < length; ++i) wide[i] = static_cast<char16_t>(digits[i]);
    appended = appended && nQZMDBG100::appendWideText(text, nQZMDBG100::tWideText(wide, length)) &&
               nQZMDBG100::appendWideText(text, u": ") &&
               nQZMDBG100::appendWideText(text, entry.text) && nQZMDBG100::appendWideText(text, u"\n");
  }
  // After one failed append the && chain skips the rest, so text may hold part of the entries when
  // the error is set.
  if (!appended) {
    status.setCode(kErrorOutOfMemory, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
    return;
  }
  tStatus2Description::toString(translator, text, status);
}

nQZORB100::iCloneable* tGenericStatusDescription::clone(int32_t& code) const {
  if (code < 0) return nullptr;
  auto* copy = new (std::nothrow) tGenericStatusDescription;
  if (!copy) {
    mergeCode(code, kErrorOutOfMemory);
    return nullptr;
  }
  copy->assign(*this, code);
  // The base part is copied first; the entries follow only if that succeeded. On a failure in
  // either step the copy is deleted, so the caller gets a complete clone or null.
  if (code >= 0 && !copy->_entries.assign(_entries)) mergeCode(code, kErrorOutOfMemory);
  if (code < 0) {
    delete copy;
    return nullptr;
  }
  return copy;
}

nQZORB100::tClass tGenericStatusDescription::getClass(int32_t& code) const {
  return bindClass(___myClassImplementation, code);
}

// The order is base part, count, then usage type, data type and text per entry. readExternal must
// consume the same order, so change both together.
void tGenericStatusDescription::writeExternal(nQZORB100::tSafeObjectWriter& writer) const {
  tStatus2Description::writeExternal(writer);
  writer.writeUInt32(static_cast<uint32_t>(_entries.size()));
  for (const tEntry& entry : _entries) {
    writer.writeUInt32(entry.usageType);
    writer.writeUInt32(entry.dataType);
    writer.writeWideString(entry.text);
  }
}

void tGenericStatusDescription::readExternal(nQZORB100::tSafeObjectReader& reader) {
  tStatus2Description::readExternal(reader);
  _entries.clear();
  uint32_t count = reader.readUInt32();
  // The count comes from the stream, so the loop also stops when the data runs out instead of
  // relying on the count alone.
  for (uint32_t i = 0; i < count && !reader.atEnd(); ++i) {
    // Braced initialization evaluates left to right, which guarantees that the usage type is read
    // before the data type.
    tEntry entry{reader.readUInt32(), reader.readUInt32(), {}};
    if (!reader.readWideString(entry.text) || reader.atEnd()) break;
    if (!_entries.push_back(std::move(entry))) {
      _entries.clearAllocationFailed();
      reader.fail(kErrorOutOfMemory);
    }
  }
}

}  // namespace nQZMSTS100
