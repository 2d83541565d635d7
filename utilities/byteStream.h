// The byte sink and source through which objects are serialized: a writer
// that appends values to a growable byte array and a reader that takes them
// back from a fixed array, both big-endian with u32 counts.
//
//   value          bytes
//   8..64-bit int  the value, most significant byte first
//   f32 / f64      the IEEE 754 bit pattern, most significant byte first
//   byte array     u32 count, then the bytes
//   wide string    u32 count of UTF-16 code units, then each unit as 16 bits
//
// Every operation takes the caller's status code last, does nothing once it
// holds an error, and merges its own outcome into it by the status rule.
// Reading past the end of the data gives the warning kWarningEndOfData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include <qzorb/iDataStream.h>
#include <qzorb/tObject.h>
#include <qzpal/tVector.h>

#include "utilities/allocationOutcome.h"

namespace nQZWQSL100 {

using nQZORB100::mergeCode;

// Gives an array whose capacity is below 1024 bytes a capacity of exactly
// 1024 bytes, keeping its contents. False when the storage was not obtained.
bool reserveByteArray(tByteArray& bytes);

// Appends bytes to a byte array it refers to.
class tGrowableArrayWriter {
 public:
  explicit tGrowableArrayWriter(tByteArray& bytes) : _bytes(bytes) {}
  // False when the array failed to grow.
  bool put(uint8_t byte) { return _bytes.push_back(byte); }

 private:
  tByteArray& _bytes;
};

// Reads bytes from a fixed array it does not own.
class tArrayReader {
 public:
  tArrayReader(const uint8_t* data, uint32_t length) : _data(data), _length(data ? length : 0) {}
  // False at the end of the data.
  bool take(uint8_t& byte) {
    if (_position >= _length) return false;
    byte = _data[_position++];
    return true;
  }
  uint32_t remaining() const { return _length - _position; }
  uint32_t position() const { return _position; }

 private:
  const uint8_t* _data;
  uint32_t _length;
  uint32_t _position = 0;
};

// Turns values into big-endian bytes over a byte sink with put(byte) -> bool.
template <class tSink>
class tDataWriter {
 public:
  explicit tDataWriter(tSink& sink) : _sink(sink) {}

  // The low `size` bytes of `value`, most significant first.
  void writeBigEndian(uint64_t value, unsigned size, int32_t& code) {
    if (code < 0) return;
    mergeCode(code, putBigEndian(value, size));
  }
  // A u32 count, then each element.
  template <class tSequence>
  void writeSequence(const tSequence& values, int32_t& code) {
    if (code < 0) return;
    int32_t local = 0;
    if (values.size() > UINT32_MAX) {
      local = kErrorOutOfMemory;
    } else {
      local = putBigEndian(values.size(), 4);
      for (size_t i = 0; i < values.size() && local == 0; ++i) local = putBigEndian(values[i], sizeof(values[i]));
    }
    mergeCode(code, local);
  }

 private:
  int32_t putBigEndian(uint64_t value, unsigned size) {
    for (unsigned i = size; i-- > 0;)
      if (!_sink.put(static_cast<uint8_t>(value >> (8 * i)))) return kErrorOutOfMemory;
    return 0;
  }
  tSink& _sink;
};

// Takes big-endian values back from a byte source with take(byte&) -> bool
// and remaining().
template <class tSource>
class tDataReader {
 public:
  explicit tDataReader(tSource& source) : _source(source) {}

  // A value of `size` bytes; bytes past the end of the data are 0 (kWarningEndOfData).
  uint64_t readBigEndian(unsigned size, int32_t& code) {
    if (code < 0) return 0;
    int32_t local = 0;
    uint64_t value = takeBigEndian(size, local);
    mergeCode(code, local);
    return value;
  }

  // A u32 count, then that many elements. An element that the data ends in
  // has its missing bytes 0 and is the last one returned: a count larger than
  // the data gives no more elements than the data holds, so a damaged count
  // never makes the reader reserve more than the stream could supply.
  template <class tSequence>
  tSequence readSequence(int32_t& code) {
    using tElement = std::remove_cvref_t<decltype(std::declval<tSequence&>()[0])>;
    tSequence result;
    if (code < 0) return result;
    int32_t local = 0;
    const uint32_t count = static_cast<uint32_t>(takeBigEndian(4, local));
    if (local != 0) {
      mergeCode(code, local);
      return result;
    }
    const size_t available = (size_t(_source.remaining()) + sizeof(tElement) - 1) / sizeof(tElement);
    const size_t wanted = count < available ? count : available;
    if (wanted && !reserveElements(result, wanted)) {
      mergeCode(code, kErrorOutOfMemory);
      return tSequence();
    }
    for (size_t i = 0; i < wanted; ++i)
      result.push_back(static_cast<tElement>(takeBigEndian(sizeof(tElement), local)));
    if (count > wanted) local = kWarningEndOfData;
    mergeCode(code, local);
    return result;
  }

 private:
  template <class T>
  static bool reserveElements(nQZPAL100::tVector<T>& values, size_t n) {
    return values.reserve(n);
  }
  // The reader speaks codes: storage it cannot have is its own kErrorOutOfMemory.
  static bool reserveElements(std::u16string& text, size_t n) {
    return nQZOXKAI100::allocationSucceeded([&] { text.reserve(n); });
  }
  uint64_t takeBigEndian(unsigned size, int32_t& local) {
    uint64_t value = 0;
    for (unsigned i = size; i-- > 0;) {
      uint8_t byte = 0;
      if (local >= 0 && local != kWarningEndOfData && !_source.take(byte)) local = kWarningEndOfData;
      value |= uint64_t(byte) << (8 * i);
    }
    return value;
  }
  tSource& _source;
};

// iDataWriter over a data writer that appends to a byte array.
class tVirtualDataWriter final : public iDataWriter {
 public:
  explicit tVirtualDataWriter(tByteArray& bytes) : _array(bytes), _writer(_array) {}
  void writeByteArray(const tByteArray& value, int32_t& code) override { _writer.writeSequence(value, code); }
  void writeWideString(const tWideString& value, int32_t& code) override { _writer.writeSequence(value, code); }
  void writeInt8(int8_t value, int32_t& code) override { _writer.writeBigEndian(uint8_t(value), 1, code); }
  void writeInt8(uint8_t value, int32_t& code) override { _writer.writeBigEndian(value, 1, code); }
  void writeInt16(int16_t value, int32_t& code) override { _writer.writeBigEndian(uint16_t(value), 2, code); }
  void writeInt16(uint16_t value, int32_t& code) override { _writer.writeBigEndian(value, 2, code); }
  void writeInt32(int32_t value, int32_t& code) override { _writer.writeBigEndian(uint32_t(value), 4, code); }
  void writeInt32(uint32_t value, int32_t& code) override { _writer.writeBigEndian(value, 4, code); }
  void writeInt64(int64_t value, int32_t& code) override { _writer.writeBigEndian(uint64_t(value), 8, code); }
  void writeInt64(uint64_t value, int32_t& code) override { _writer.writeBigEndian(value, 8, code); }
  void writeFloat32(float value, int32_t& code) override;
  void writeFloat64(double value, int32_t& code) override;

 private:
  tGrowableArrayWriter _array;
  tDataWriter<tGrowableArrayWriter> _writer;
};

// iDataReader over a data reader that takes bytes from a fixed array.
class tVirtualDataReader final : public iDataReader {
 public:
  tVirtualDataReader(const uint8_t* data, uint32_t length) : _array(data, length), _reader(_array) {}
  tByteArray readByteArray(int32_t& code) override { return _reader.readSequence<tByteArray>(code); }
  tWideString readWideString(int32_t& code) override { return _reader.readSequence<tWideString>(code); }
  int8_t readInt8(int32_t& code) override { return int8_t(_reader.readBigEndian(1, code)); }
  uint8_t readUInt8(int32_t& code) override { return uint8_t(_reader.readBigEndian(1, code)); }
  int16_t readInt16(int32_t& code) override { return int16_t(_reader.readBigEndian(2, code)); }
  uint16_t readUInt16(int32_t& code) override { return uint16_t(_reader.readBigEndian(2, code)); }
  int32_t readInt32(int32_t& code) override { return int32_t(_reader.readBigEndian(4, code)); }
  uint32_t readUInt32(int32_t& code) override { return uint32_t(_reader.readBigEndian(4, code)); }
  int64_t readInt64(int32_t& code) override { return int64_t(_reader.readBigEndian(8, code)); }
  uint64_t readUInt64(int32_t& code) override { return _reader.readBigEndian(8, code); }
  float readFloat32(int32_t& code) override;
  double readFloat64(int32_t& code) override;

  uint32_t position() const { return _array.position(); }

 private:
  tArrayReader _array;
  tDataReader<tArrayReader> _reader;
};

}  // namespace nQZWQSL100
