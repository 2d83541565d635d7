/*
 * Floating-point values cross the stream as unsigned integers of the same width through
 * std::bit_cast, so their bits are copied without numeric conversion.
 */
#include "utilities/byteStream.h"

#include <bit>

namespace nQZWQSL100 {

bool reserveByteArray(tByteArray& bytes) {
  // The left operand short-circuits, so a larger array is left untouched.
  return bytes.capacity() >= 1024 || bytes.reserve(1024);
}

void tVirtualDataWriter::writeFloat32(float value, int32_t& code) {
  _writer.writeBigEndian(std::bit_cast<uint32_t>(value), 4, code);
}

void tVirtualDataWriter::writeFloat64(double value, int32_t& code) {
  _writer.writeBigEndian(std::bit_cast<uint64_t>(value), 8, code);
}

float tVirtualDataReader::readFloat32(int32_t& code) {
  return std::bit_cast<float>(static_cast<uint32_t>(_reader.readBigEndian(4, code)));
}

double tVirtualDataReader::readFloat64(int32_t& code) {
  return std::bit_cast<double>(_reader.readBigEndian(8, code));
}

}  // namespace nQZWQSL100
