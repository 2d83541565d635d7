// The object writer and reader: values and whole objects over a byte sink or
// source. An object goes out as a presence byte (0 for none), its class name
// as a byte array and then what its writeExternal writes; it comes back as a
// new instance of the class of that name, filled by its readExternal.
//
// Both work on their own code and merge it into the caller's after every
// operation (the status rule), so that the end of the data (the warning
// kWarningEndOfData) is seen even when the caller's code already held a warning:
// once the data has ended or an error arose, atEnd() is true and every later
// operation does nothing (reads give 0, empty values and no objects). Loops
// over counts read from the data stop there, so a damaged count cannot make a
// reader run on.
#pragma once

#include <cstdint>
#include <string>

#include <qzorb/iDataStream.h>
#include <qzorb/tObject.h>

namespace nQZORB100 {

class QZORBU_API tSafeObjectWriter {
 public:
  tSafeObjectWriter(nQZWQSL100::iDataWriter& data, int32_t& code) noexcept;
  tSafeObjectWriter(const tSafeObjectWriter&) = delete;
  tSafeObjectWriter& operator=(const tSafeObjectWriter&) = delete;

  // The caller's code.
  int32_t& getCode() noexcept { return *_callerCode; }
  bool failed() const noexcept { return _code < 0; }

  void writeInt8(uint8_t value);
  void writeInt32(int32_t value);
  void writeUInt32(uint32_t value);
  void writeInt64(int64_t value);
  void writeUInt64(uint64_t value);
  void writeFloat64(double value);
  void writeWideString(const std::u16string& text);
  // A narrow text, in the byte-array form (u32 count, then the bytes).
  void writeText(const char* text);
  // The object (null writes only the presence byte).
  void writeObject(const iExternalizable* object);

 private:
  void merge() noexcept;
  nQZWQSL100::iDataWriter* _data;
  int32_t* _callerCode;
  int32_t _code = 0;
};

class QZORBU_API tSafeObjectReader {
 public:
  tSafeObjectReader(nQZWQSL100::iDataReader& data, int32_t& code) noexcept;
  tSafeObjectReader(const tSafeObjectReader&) = delete;
  tSafeObjectReader& operator=(const tSafeObjectReader&) = delete;

  int32_t& getCode() noexcept { return *_callerCode; }
  // The data ended, or an error arose (here or in the caller's code).
  bool atEnd() const noexcept { return _code < 0 || _code == kWarningEndOfData || *_callerCode < 0; }
  // Raises `code` (kErrorWrongClass for data that makes no sense, for example).
  void fail(int32_t code) noexcept;

  uint8_t readUInt8();
  int32_t readInt32();
  uint32_t readUInt32();
  int64_t readInt64();
  uint64_t readUInt64();
  double readFloat64();
  // False (kErrorOutOfMemory) when the text could not be stored.
  bool readWideString(std::u16string& text);
  // A narrow text written by writeText into a buffer from the platform
  // allocator (free it with _memDelete); null when there is none or the
  // data ended inside it.
  char* readText();

  // A new object of the class named in the data, or null: for no object, at
  // the end of the data, for an unknown class (kErrorWrongClass) or one that is
  // not externalizable.
  tObject* readObject();
  // readObject as T; an object of another class is deleted and gives
  // kErrorWrongClass.
  template <class T>
  T* readObjectAs() {
    tObject* object = readObject();
    if (!object) return nullptr;
    if (T* typed = orbCast<T>(object)) return typed;
    int32_t ignored = 0;
    object->getClass(ignored).deleteInstance(object, ignored);
    fail(kErrorWrongClass);
    return nullptr;
  }

 private:
  void merge() noexcept;
  nQZWQSL100::iDataReader* _data;
  int32_t* _callerCode;
  int32_t _code = 0;
};

}  // namespace nQZORB100
