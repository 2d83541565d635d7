/*
 * Writes and reads numbers, texts and whole objects over a data writer and a data reader that
 * report failure through codes. Each stream keeps a code of its own and merges it into the
 * caller's after its calls. An object goes out as a flag byte, its class name and whatever its
 * writeExternal adds; readObject takes these in the same order, finds the class through tClass,
 * creates an instance and lets it read its content. The two sides must therefore change together.
 */
#include <qzorb/tSafeObjectStream.h>

#include <qzpal/qzpal.h>

#include <cstring>

namespace nQZORB100 {

tSafeObjectWriter::tSafeObjectWriter(nQZWQSL100::iDataWriter& data, int32_t& code) noexcept
    : _data(&data), _callerCode(&code) {}

void tSafeObjectWriter::merge() noexcept { mergeCode(*_callerCode, _code); }

// The return leaves the calling method, so once either code is negative every later write does
// nothing.
#define QZORB_WRITE(call)                  \
  do {                                     \
    if (_code < 0 || *_callerCode < 0) return; \
    _data->call;                           \
    merge();                               \
  } while (0)

void tSafeObjectWriter::writeInt8(uint8_t value) { QZORB_WRITE(writeInt8(value, _code)); }
void tSafeObjectWriter::writeInt32(int32_t value) { QZORB_WRITE(writeInt32(value, _code)); }
void tSafeObjectWriter::writeUInt32(uint32_t value) { QZORB_WRITE(writeInt32(value, _code)); }
void tSafeObjectWriter::writeInt64(int64_t value) { QZORB_WRITE(writeInt64(value, _code)); }
void tSafeObjectWriter::writeUInt64(uint64_t value) { QZORB_WRITE(writeInt64(value, _code)); }
void tSafeObjectWriter::writeFloat64(double value) { QZORB_WRITE(writeFloat64(value, _code)); }
void tSafeObjectWriter::writeWideString(const std::u16string& text) { QZORB_WRITE(writeWideString(text, _code)); }

// Writes the byte count, then the bytes without a terminator: "ab" becomes 2, 'a', 'b'. Null is
// written as a count of 0 and so reads back as an empty text.
void tSafeObjectWriter::writeText(const char* text) {
  if (!text) text = "";
  size_t length = std::strlen(text);
  writeUInt32(static_cast<uint32_t>(length));
  for (size_t i = 0; i < length; ++i) writeInt8(static_cast<uint8_t>(text[i]));
}

void tSafeObjectWriter::writeObject(const iExternalizable* object) {
  writeInt8(object ? 1 : 0);
  if (!object) return;
  int32_t classCode = 0;
  tClass cls = object->getClass(classCode);
  // An object without a class could not be created again by name, so it ends the stream with an
  // error.
  if (cls.isEmpty()) {
    _code = kErrorWrongClass;
    merge();
    return;
  }
  writeText(cls.getName());
  if (_code >= 0) object->writeExternal(*this);
}

tSafeObjectReader::tSafeObjectReader(nQZWQSL100::iDataReader& data, int32_t& code) noexcept
    : _data(&data), _callerCode(&code) {}

void tSafeObjectReader::merge() noexcept { mergeCode(*_callerCode, _code); }

void tSafeObjectReader::fail(int32_t code) noexcept {
  mergeCode(_code, code);
  merge();
}

#define QZORB_READ(Type, call)         \
  if (atEnd()) return Type();          \
  Type value = _data->call(_code);     \
  merge();                             \
  return value;

uint8_t tSafeObjectReader::readUInt8() { QZORB_READ(uint8_t, readUInt8) }
int32_t tSafeObjectReader::readInt32() { QZORB_READ(int32_t, readInt32) }
uint32_t tSafeObjectReader::readUInt32() { QZORB_READ(uint32_t, readUInt32) }
int64_t tSafeObjectReader::readInt64() { QZORB_READ(int64_t, readInt64) }
uint64_t tSafeObjectReader::readUInt64() { QZORB_READ(uint64_t, readUInt64) }
double tSafeObjectReader::readFloat64() { QZORB_READ(double, readFloat64) }

// Texts are taken unit by unit, so that a damaged count ends with the data
// instead of reserving what the count announces.
bool tSafeObjectReader::readWideString(std::u16string& text) {
  text.clear();
  uint32_t count = readUInt32();
  try {
    for (uint32_t i = 0; i < count && !atEnd(); ++i) {
      char16_t unit = static_cast<char16_t>(_data->readUInt16(_code));
      merge();
      if (_code == kWarningEndOfData) break;
      text.push_back(unit);
    }
  } catch (...) {
    text.clear();
    fail(kErrorOutOfMemory);
    return false;
  }
  return true;
}

// The caller owns the returned block and frees it with _memDelete, as readObject does.
char* tSafeObjectReader::readText() {
  uint32_t count = readUInt32();
  if (atEnd()) return nullptr;
  nQZPAL100::tVector<char> bytes;
  // The vector grows with the bytes that really arrive: ten bytes lead to a capacity of 16,
  // whatever the count says.
  for (uint32_t i = 0; i < count && !atEnd(); ++i) {
    char byte = static_cast<char>(readUInt8());
    if (!atEnd() && !bytes.push_back(byte)) break;
  }
  if (atEnd()) return nullptr;  // an incomplete text is no text
  char* text = bytes.allocationFailed() ? nullptr : static_cast<char*>(_memNewUsingCRT(bytes.size() + 1, 0, nullptr));
  if (!text) {
    fail(kErrorOutOfMemory);
    return nullptr;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(text, bytes.data(), bytes.size());
  text[bytes.size()] = 0;
  return text;
}

tObject* tSafeObjectReader::readObject() {
  // A flag of 0 stands for a null object that was written, so null alone is no sign of failure.
  if (readUInt8() == 0 || atEnd()) return nullptr;
  char* name = readText();
  if (!name) return nullptr;
  // An unknown name needs no test here: it gives an empty class, for which newInstance returns
  // null.
  tClass cls = tClass::forName(name, _code);
  _memDelete(name);
  tObject* object = cls.newInstance(_code);
  merge();
  if (!object) return nullptr;
  iExternalizable* externalizable = orbCast<iExternalizable>(object);
  if (!externalizable) {
    // The deletion gets a code of its own, so that the stream reports only the wrong class.
    int32_t ignored = 0;
    cls.deleteInstance(object, ignored);
    fail(kErrorWrongClass);
    return nullptr;
  }
  externalizable->readExternal(*this);
  return object;
}

}  // namespace nQZORB100
