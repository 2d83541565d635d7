// The byte sink and byte source under the object writer and reader. Every
// operation takes the caller's status code last: it does nothing (a read
// returns 0 or an empty value) once that code is negative, and merges its own
// outcome into it by the status rule (an error replaces success or a warning,
// a warning replaces only success). Reading past the end of the data gives
// the warning kWarningEndOfData.
#pragma once

#include <cstdint>
#include <string>

#include <qzpal/tVector.h>
#include <qzstatus/statusCodes.h>

namespace nQZWQSL100 {

using tByteArray = nQZPAL100::tVector<uint8_t>;
using tWideString = std::u16string;

class iDataWriter {
 public:
  virtual ~iDataWriter() = default;
  virtual void writeByteArray(const tByteArray& bytes, int32_t& code) = 0;
  virtual void writeWideString(const tWideString& text, int32_t& code) = 0;
  virtual void writeInt8(int8_t value, int32_t& code) = 0;
  virtual void writeInt8(uint8_t value, int32_t& code) = 0;
  virtual void writeInt16(int16_t value, int32_t& code) = 0;
  virtual void writeInt16(uint16_t value, int32_t& code) = 0;
  virtual void writeInt32(int32_t value, int32_t& code) = 0;
  virtual void writeInt32(uint32_t value, int32_t& code) = 0;
  virtual void writeInt64(int64_t value, int32_t& code) = 0;
  virtual void writeInt64(uint64_t value, int32_t& code) = 0;
  virtual void writeFloat32(float value, int32_t& code) = 0;
  virtual void writeFloat64(double value, int32_t& code) = 0;
};

class iDataReader {
 public:
  virtual ~iDataReader() = default;
  virtual tByteArray readByteArray(int32_t& code) = 0;
  virtual tWideString readWideString(int32_t& code) = 0;
  virtual int8_t readInt8(int32_t& code) = 0;
  virtual uint8_t readUInt8(int32_t& code) = 0;
  virtual int16_t readInt16(int32_t& code) = 0;
  virtual uint16_t readUInt16(int32_t& code) = 0;
  virtual int32_t readInt32(int32_t& code) = 0;
  virtual uint32_t readUInt32(int32_t& code) = 0;
  virtual int64_t readInt64(int32_t& code) = 0;
  virtual uint64_t readUInt64(int32_t& code) = 0;
  virtual float readFloat32(int32_t& code) = 0;
  virtual double readFloat64(int32_t& code) = 0;
};

}  // namespace nQZWQSL100
